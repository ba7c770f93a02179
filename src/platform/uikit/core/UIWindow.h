#pragma once

#include <QPointer>
#include <QWidget>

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
    // Brings the window back from the task bar and in front, asking the window manager for the
    // focus (a user's action elsewhere: a notification clicked, the client started again).
    void bringToFront();

    // The controller on top of everything: the end of the root's presentation chain.
    [[nodiscard]] UIViewController* topPresentedViewController() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<UIViewController> m_root;
    bool m_visibleAsKey = false;
};
