#pragma once

#include "WQShareSheetItem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

// The share sheet: a panel that rises from the bottom of the key window with a title, a row of
// share targets, a row of functions and a cancel button, over a dimmed screen. A tap on an item
// closes the sheet, then runs the item's handler; a tap on the dimmed part closes it. However it
// closes, the disappear block runs once it is hidden.
class WQShareSheetView : public QWidget {
    Q_OBJECT
public:
    static WQShareSheetView* shareViewWithShareItems(const QList<WQShareSheetItemPtr>& shareItems,
                                                     const QList<WQShareSheetItemPtr>& functionItems,
                                                     const QString& title);
    void show();
    void dismiss();
    void setDisappearBlock(std::function<void()> block) { m_disappearBlock = std::move(block); }
    [[nodiscard]] bool isShowing() const { return isVisible(); }
    [[nodiscard]] QList<QAbstractButton*> itemButtons() const { return m_buttons; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WQShareSheetView(const QList<WQShareSheetItemPtr>& shareItems,
                     const QList<WQShareSheetItemPtr>& functionItems, const QString& title);
    QWidget* makeRow(const QList<WQShareSheetItemPtr>& items);

    QWidget* m_panel = nullptr;
    QList<QAbstractButton*> m_buttons;
    std::function<void()> m_disappearBlock;
};
