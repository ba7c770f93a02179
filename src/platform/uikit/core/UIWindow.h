#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class UIViewController;

// The one window of the client, sized to the device profile's screen. Its root controller's
// view fills it; presented controllers lie above. Replacing the root dismisses what the old
// root presented and releases the old root.
class UIWindow : public QWidget {
    Q_OBJECT
public:
    explicit UIWindow(QWidget* parent = nullptr);
    ~UIWindow() override;

    [[nodiscard]] UIViewController* rootViewController() const { return m_root; }
    void setRootViewController(UIViewController* controller);
    // Shows the window and makes it the key window; the root appears.
    void makeKeyAndVisible();
    [[nodiscard]] static UIWindow* keyWindow();

    // The controller on top of everything: the end of the root's presentation chain.
    [[nodiscard]] UIViewController* topPresentedViewController() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<UIViewController> m_root;
    bool m_visibleAsKey = false;
    // Where the window was last shown on the desktop. Qt makes the native window again when a
    // child first needs an OpenGL surface (the first web page); the new one asks to be put there,
    // where a window manager would otherwise place it as a new window.
    std::optional<QPoint> m_placed;
};
