#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

// A button of a navigation or tool bar: a title, an image or a custom view, and an action.
// The item owns its custom view.
class UIBarButtonItem {
public:
    using Action = std::function<void()>;

    static std::shared_ptr<UIBarButtonItem> withTitle(const QString& title, Action action);
    static std::shared_ptr<UIBarButtonItem> withImage(const QIcon& image, Action action);
    static std::shared_ptr<UIBarButtonItem> withCustomView(QWidget* customView);
    // Empty room of the given width between items.
    static std::shared_ptr<UIBarButtonItem> fixedSpace(int width);

    UIBarButtonItem() = default;
    ~UIBarButtonItem();
    UIBarButtonItem(const UIBarButtonItem&) = delete;
    UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

    [[nodiscard]] const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    [[nodiscard]] const QIcon& image() const { return m_image; }
    void setImage(const QIcon& image) { m_image = image; }
    [[nodiscard]] QWidget* customView() const { return m_customView; }
    void setCustomView(QWidget* view);
    [[nodiscard]] int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setAction(Action action) { m_action = std::move(action); }
    // Runs the action, as a tap on the item does.
    void trigger() const;

private:
    QString m_title;
    QIcon m_image;
    QPointer<QWidget> m_customView;
    Action m_action;
    int m_width = 0;
    bool m_enabled = true;
};

using UIBarButtonItemPtr = std::shared_ptr<UIBarButtonItem>;
