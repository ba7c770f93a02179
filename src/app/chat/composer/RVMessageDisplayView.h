#pragma once

#include <QMenu>

#include <QPointer>
#include <QTextEdit>

#include <functional>

// The review screen's read-only text. Its edit menu offers exactly select all, copy and "转发";
// "转发" calls forwardingClickedHandle with the view.
class RVMessageDisplayView : public QTextEdit {
    Q_OBJECT
public:
    enum class EditAction { SelectAll, Copy, Forwarding, Other };

    explicit RVMessageDisplayView(QWidget* parent = nullptr);

    void setForwardingClickedHandle(std::function<void(RVMessageDisplayView*)> handle) {
        m_forwardingClickedHandle = std::move(handle);
    }
    [[nodiscard]] static bool canPerformAction(EditAction action);
    void forwarding();

    // The edit menu at a point of the view (the long press shows it over the selection).
    void showEditMenu(const QPoint& at);
    void hideEditMenu();
    [[nodiscard]] QMenu* editMenu() const { return m_menu; }
    [[nodiscard]] bool isEditMenuVisible() const;

signals:
    void editMenuDidShow();
    void editMenuDidHide();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<void(RVMessageDisplayView*)> m_forwardingClickedHandle;
    QPointer<QMenu> m_menu;
};
