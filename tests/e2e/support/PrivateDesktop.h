#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// A private X display (Debian's Xvfb) with a window manager (openbox) for the whole test
// process, so that windows are really minimised, covered and activated, as on a user's desktop.
//
// start() must run before the application object exists (call it from a static initialiser):
// it points DISPLAY at the private display and Qt at its xcb platform. Both servers end with the
// process, however it ends.
class PrivateDesktop {
public:
    // Empty on success, else why the desktop could not start.
    static QString start();
    // Runs xdotool on the private display (windowminimize, windowactivate, ...); whether it
    // succeeded.
    static bool xdotool(const QStringList& arguments);

    // A person's hand on the X server, at a point of a widget of a shown window. Each returns
    // once the application has handled the button's release and what that posted; keys are only
    // sent (wait for what they do).
    static bool click(QWidget* widget, QPoint at);
    // Pressed at `from`, moved in steps to `to` and released there; whileHeld runs once the
    // press has reached the application, before the moves (to hold it still for a while), and
    // betweenMoves, when given, once each move has reached it (to let the hand's time pass, so
    // that the release flings what it dragged).
    static bool drag(QWidget* widget, QPoint from, QPoint to, const std::function<void()>& whileHeld = {},
                     const std::function<void()>& betweenMoves = {});
    // Typed into the active window.
    static bool type(const QString& text);
};
