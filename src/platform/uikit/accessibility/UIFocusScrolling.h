#pragma once

#include "UIKeyboardNavigation.h"

#include <QList>

class QAccessibleInterface;
class QWidget;
class UIScrollView;

// How the views that scroll move as the keyboard's focus walks through them: what the focus
// comes to shows whole, and a list whose next rows are not made yet is moved on to make them.
class UIFocusScrolling {
public:
    using Target = UIKeyboardNavigation::Target;

    // Scrolls every scroll view around the target so that all of it shows inside the part of
    // the view its insets leave free.
    static void scrollIntoView(const Target& target, QAccessibleInterface* element);
    // The nearest view around the widget that scrolls on vertically in that direction: a list
    // whose next rows are not made yet, or a page (a head with a list under it) whose rest lies
    // beyond its edge.
    [[nodiscard]] static UIScrollView* enclosingList(QWidget* widget, bool forward);
    // Moves the list on by the element's height; false at the list's end.
    static bool scrollListOn(UIScrollView* list, QAccessibleInterface* element, bool forward);
    // Scrolls the view to its top (or its bottom), so that its first (or last) row shows; true
    // when it moved.
    static bool scrollToItsEnd(UIScrollView* list, bool toEnd);
    // The views around the widget that scroll (a list, or a page that scrolls as a whole) and
    // do not also hold `from`: what a move from `from` to the widget enters, outermost first. On
    // a wrap every one around the widget is entered anew.
    [[nodiscard]] static QList<UIScrollView*> scrollersEntered(QWidget* widget, const QWidget* from,
                                                               bool wraps);
};
