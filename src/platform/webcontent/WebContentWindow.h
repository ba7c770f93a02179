#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Keeps the client's window, its own native window, when its first web page comes. A page draws
// through an OpenGL texture; a window made with a raster surface is made again by Qt, as a new
// native window, when such a child first joins it, and the window manager places that one anew,
// not where the user put the window. A window given an OpenGL surface from the start is kept. It
// is still drawn as raster, so its first show costs nothing more, until a page is on its way: the
// composition the page needs comes up then, before the page can join.
//
// Where no OpenGL context can be made at all (a user who turned Qt's OpenGL off to get round a
// broken driver), the window made again would have nothing to show itself with: it stays raster
// instead, and pages are drawn in software. Main thread.
class WebContentWindow : public QObject {
public:
    // Before the window's first show; does nothing but on X11 with OpenGL.
    static void prepare(QWidget* window);
    // Before a page's view is made, wherever it is made: it ends up in the prepared window.
    static void pageComing();
    // On X11 where no OpenGL context can be made: pages are to be drawn without OpenGL. Known
    // once the application exists.
    [[nodiscard]] static bool pagesNeedSoftware();

private:
    explicit WebContentWindow(QWidget* window);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Once the window has its backing store; true when the composition is up, or never will be.
    bool bringUpComposition();

    inline static QPointer<WebContentWindow> s_prepared;
    QWidget* m_window; // the parent
    bool m_pageComing = false;
};
