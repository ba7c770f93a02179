#pragma once

#include <QString>
#include <QStringList>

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
};
