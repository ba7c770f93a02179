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
