#pragma once

#include <QAccessible>

// Stands between Qt's accessibility events and the screen reader's bridge. Qt names a widget in
// a focus event as it gives the focus up to nothing (clearFocus, a hide); the bridge takes that
// for the widget losing the focus and gaining it again, so a reader says it once more as the
// person leaves it. Those events stop here, and so do focus events from inside a view that walks
// its own stops (a web page) that do not name what has the focus there now. A control that
// turns itself off with the focus has Qt throw the focus along its chain: the focus events that
// follow are held until that event has run and the work it started that the person waits for
// (a spinner over the screen) has ended, at most ten seconds, and only where the focus is then
// is told (nothing, when a page that came with the answer took it). Every other event passes
// on. Main thread.
class UIAccessibilityEventFilter {
public:
    // Idempotent; needs the QApplication. UIKeyboardNavigation::install() calls it.
    static void install();
    // Where the events that pass go instead of the bridge (a test's recorder); null gives them
    // to the bridge again.
    static void setReceiver(QAccessible::UpdateHandler receiver);
};
