#pragma once

#include <QObject>

class QWindow;

// Whether the user can see the application's window: one of its windows has the desktop's focus
// and is not minimised, and the application is not in the background. On a desktop with a window
// manager a window that is minimised or covered by another application's loses the focus, so
// this is the desktop's answer to "the app is on screen". What is shown in the window is for the
// caller to add: a conversation is seen when its screen is on display and this holds. Main
// thread only.
class UserAttention : public QObject {
    Q_OBJECT
public:
    static UserAttention& shared();

    [[nodiscard]] bool windowSeen() const { return m_seen; }
    // Whether the window shows on the desktop, with the focus or without it: shown, not
    // minimised, the application not in the background, and not wholly covered by other windows
    // where the window system tells (X11). Where it cannot tell, only a window with the focus
    // counts. Asks the window system on each call.
    [[nodiscard]] static bool windowOnScreen(const QWindow* window);

signals:
    // Emitted when windowSeen() changes, after the change.
    void windowSeenChanged(bool seen);

private:
    UserAttention();
    [[nodiscard]] static bool computeSeen();
    void watch(QWindow* window);
    void update();

    bool m_seen = false;
};
