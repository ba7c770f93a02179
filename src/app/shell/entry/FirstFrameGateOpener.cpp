/*
 * Three paths lead to open(): the turn after the window's first paint, the timer set at
 * construction, and the destructor. The held check there keeps a later call from opening the gate
 * twice.
 */
#include "FirstFrameGateOpener.h"

#include "Dispatch.h"

#include <QEvent>

FirstFrameGateOpener::FirstFrameGateOpener(QWidget* window) : m_window(window) {
    window->installEventFilter(this);
    dispatch::mainAfter(
        kLatestOpenSeconds, [this] { open(); }, this);
}

FirstFrameGateOpener::~FirstFrameGateOpener() {
    dispatch::cancelAll(this);
    open();
}

bool FirstFrameGateOpener::eventFilter(QObject* watched, QEvent* event) {
    if (!m_painted && watched == m_window && event->type() == QEvent::Paint) {
        m_painted = true;
        // The window paints before its children: the frame is whole on the next turn.
        dispatch::mainAsync([this] { open(); }, this);
    }
    // False lets the paint go on to the window.
    return false;
}

void FirstFrameGateOpener::open() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    if (dispatch::isFirstFrameGateHeld()) {
        dispatch::openFirstFrameGate();
    }
}
