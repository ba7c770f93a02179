#pragma once

#include "UIKeyboardNavigation.h"

#include <QList>
#include <QRect>

class QAccessibleInterface;
class QWidget;
class UIViewController;

// What the keyboard can reach on a screen and in which order: the part of the window the focus
// may move in, and the interactive elements there in reading order (rows top to bottom, left to
// right within a row), links painted inside text included.
class UIFocusOrder {
public:
    using Target = UIKeyboardNavigation::Target;

    // Below this a view is faded out to nothing, and not there for the user.
    static constexpr double kInvisibleAlpha = 0.01;

    // The presented alert, sheet or screen on top, else a modal panel shown inside the window,
    // else the whole window.
    [[nodiscard]] static QWidget* focusScope(QWidget* window);
    // What Tab visits in the window's focus scope, in reading order.
    [[nodiscard]] static QList<Target> focusOrder(QWidget* window);
    // The element first, then what lies inside it, each level in reading order. Of a list whose
    // rows are one stop, only the row Tab enters it by counts, unless all are asked for.
    [[nodiscard]] static QList<Target> orderedTargets(QAccessibleInterface* element, bool everyRow = false);
    [[nodiscard]] static bool isEditedThroughItsField(QAccessibleInterface* element);
    // The list, grid or tab bar the element is an entry of.
    [[nodiscard]] static QAccessibleInterface* containerOf(QAccessibleInterface* element);
    // The screen presented over the window's root that shows, if one does.
    [[nodiscard]] static UIViewController* presentedOnTop(QWidget* window);
    // Whether b comes after a in reading order (a later row, or further right in a's row).
    [[nodiscard]] static bool readsAfter(const QRect& a, const QRect& b);
    // The part of a rectangle (in the widget's coordinates) that its ancestors do not clip, in
    // the window's coordinates.
    [[nodiscard]] static QRect unclippedInWindow(const QWidget* widget, QRect rect);
    // The target's box in its widget's coordinates.
    [[nodiscard]] static QRect localRect(const Target& target, const QAccessibleInterface* element);
    // The focus has come to the widget: when it lies in a row of a list whose rows are one stop,
    // that row is where Tab enters the list again.
    static void noteFocusIn(QWidget* focused);
};
