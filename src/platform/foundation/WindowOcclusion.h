#pragma once

class QWindow;

// Whether other windows wholly cover a shown window, as far as the window system tells. On X11
// (Qt's xcb platform) the window manager's frames are the root's children in stacking order, so
// the frames above the window's, as they lie now, say it. Elsewhere nothing is known. Asks the
// display server on each call (a few requests, one wait). Main thread only.
class WindowOcclusion {
public:
    enum class State { Visible, Covered, Unknown };

    [[nodiscard]] static State of(const QWindow* window);
};
