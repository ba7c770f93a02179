/*
 * Walks a view's accessible tree and its Tab order and turns what it finds into lines of text.
 * walk() is the depth-first traversal that problems(), find() and keyboardReport() share: each
 * hands it a visitor that collects into a local variable. problems() judges elements one at a
 * time, then adds drawn texts that no element says, and report() prints the result through
 * describe(). keyboardReport() gathers the Tab stops first, walks the tree for elements missing
 * from them, and ends with checkListOrder(), which listOrderReport() runs alone. tabWalk() differs
 * in sending real key events, which move the focus.
 */
#include "UIAccessibilityAudit.h"

#include "UIAccessibility.h"
#include "UIDrawnTexts.h"
#include "UIGestureRecognizer.h"
#include "UIKeyboardNavigation.h"
#include "UILongPressGestureRecognizer.h"
#include "UITapGestureRecognizer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaEnum>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using Visitor = std::function<void(QAccessibleInterface* element, const QString& path)>;

// Depth first over the visible elements; an invisible element hides its subtree as well.
// A painted part (a key, a dot, a title) has no object of its own.
QString classNameOf(QAccessibleInterface* element) {
    const QObject* object = element->object();
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("painted");
}

// The parent is visited before its children, in child order, so the first match find() keeps is
// the first in reading the tree from the top. The path grows by one class name per level, such as
// "QWidget/QPushButton/painted", and starts empty at the root.
void walk(QAccessibleInterface* element, const QString& path, const Visitor& visit) {
    if (!element || !element->isValid() || element->state().invisible) {
        return;
    }
    const QString here =
        path.isEmpty() ? classNameOf(element) : path + QLatin1Char('/') + classNameOf(element);
    visit(element, here);
    for (int i = 0; i < element->childCount(); ++i) {
        walk(element->child(i), here, visit);
    }
}

// The chain of class names from root down to the view.
QString viewPath(const QWidget* view, const QWidget* root) {
    // Follows parentWidget() rather than the accessible tree, because a drawn text that no element
    // says has no place in that tree. If root is not above the view, the chain runs on to the
    // topmost parent.
    QStringList chain;
    for (const QWidget* up = view; up; up = up->parentWidget()) {
        chain.prepend(QString::fromLatin1(up->metaObject()->className()));
        if (up == root) {
            break;
        }
    }
    return chain.join(QLatin1Char('/'));
}

// Alerts and dialogs are not operated, yet a reader announces them by name as they appear, so they
// need one as the controls do.
bool needsName(QAccessible::Role role) {
    return UIAccessibilityAudit::isInteractiveRole(role) || role == QAccessible::AlertMessage ||
           role == QAccessible::Dialog;
}

// Actions that every focusable or scrollable widget has; they do not make it a control.
bool operatesTheElement(const QString& action) {
    return action != QAccessibleActionInterface::setFocusAction() &&
           action != QAccessibleActionInterface::scrollUpAction() &&
           action != QAccessibleActionInterface::scrollDownAction() &&
           action != QAccessibleActionInterface::scrollLeftAction() &&
           action != QAccessibleActionInterface::scrollRightAction();
}

// An empty answer means that the element cannot be operated through its interface, either because
// it has no action interface or because it offers focus and scroll actions only. problems() builds
// both WrongRole and NoAction on this.
QStringList operatingActions(QAccessibleInterface* element) {
    QStringList actions;
    if (QAccessibleActionInterface* interface = element->actionInterface()) {
        for (const QString& action : interface->actionNames()) {
            if (operatesTheElement(action)) {
                actions << action;
            }
        }
    }
    return actions;
}

// A view the user can tap: it shows the pointing hand, or a tap or long-press recogniser
// listens on it.
bool takesTaps(const QWidget* view) {
    // cursor() answers the parent's cursor when the view has set none, so without the attribute
    // test every child of a view with the pointing hand would count as tappable.
    if (view->testAttribute(Qt::WA_SetCursor) && view->cursor().shape() == Qt::PointingHandCursor) {
        return true;
    }
    for (UIGestureRecognizer* recognizer : gestureRecognizers(view)) {
        if (recognizer->isEnabled() && (qobject_cast<UITapGestureRecognizer*>(recognizer) ||
                                        qobject_cast<UILongPressGestureRecognizer*>(recognizer))) {
            return true;
        }
    }
    return false;
}

// Whether the element lies inside a stop that walks stops of its own (a web page's link), or in
// a list whose rows are one stop and which Tab enters (a message, or its avatar): Tab reaches it
// through that stop, or the arrows from there.
bool insideStopThatWalksItsOwn(QAccessibleInterface* element, const QList<QAccessibleInterface*>& stops) {
    // The search starts at the parent, and the nearest ancestor of either sort decides; those
    // further out are not asked.
    for (QAccessibleInterface* up = element->parent(); up; up = up->parent()) {
        auto* view = qobject_cast<QWidget*>(up->object());
        if (view && UIKeyboardNavigation::walksOwnStops(view)) {
            // Here the walking view must be a stop itself: if Tab does not enter the page, its
            // links are out of reach too and are reported.
            return stops.contains(up);
        }
        if (view && UIKeyboardNavigation::rowsAreOneStop(view)) {
            // For a list, it is enough that some stop is a widget below it. A painted stop has no
            // widget and does not count, nor does the list view itself, since isAncestorOf() is
            // false for the same widget.
            return std::any_of(stops.begin(), stops.end(), [view](QAccessibleInterface* stop) {
                auto* inside = stop ? qobject_cast<QWidget*>(stop->object()) : nullptr;
                return inside && view->isAncestorOf(inside);
            });
        }
    }
    return false;
}

// The element is inside a view whose elements are meant to be no stops (the phone's keyboard).
bool insideViewWithNoStops(QAccessibleInterface* element) {
    // Starts at the element itself, unlike the search above, so a view marked as having no stops
    // is excused along with its contents.
    for (QAccessibleInterface* up = element; up; up = up->parent()) {
        if (UIKeyboardNavigation::hasNoStops(qobject_cast<QWidget*>(up->object()))) {
            return true;
        }
    }
    return false;
}

} // namespace

// The narrower of the two role sets: problems() demands an action of these. isInteractiveRole()
// falls back on it, so a role added here also needs a name and must be reachable by Tab.
bool UIAccessibilityAudit::promisesAction(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// The roles listed here are used with keys or through a row rather than by one press, so they need
// a name and a Tab stop, but a Slider without actions is no NoAction problem.
bool UIAccessibilityAudit::isInteractiveRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ListItem:
    case QAccessible::Cell:
    case QAccessible::Document: // read and scrolled with the keys (a PDF's pages)
        return true;
    default:
        return promisesAction(role);
    }
}

QList<UIAccessibilityProblem> UIAccessibilityAudit::problems(QWidget* root) {
    QList<UIAccessibilityProblem> found;
    walk(QAccessible::queryAccessibleInterface(root), QString(),
         [&](QAccessibleInterface* element, const QString& path) {
             const QAccessible::Role role = element->role();
             // The name is kept in two forms: trimmed, so that one made of spaces counts as
             // missing, and in full, so that isPlainName() sees the text as the element gives it.
             const QString fullName = element->text(QAccessible::Name);
             const QString name = fullName.trimmed();
             const QStringList actions = operatingActions(element);
             auto* view = qobject_cast<QWidget*>(element->object());
             // A control a row stands for is operated through the row.
             const bool operable =
                 !actions.isEmpty() || (view && takesTaps(view) && !UIAccessibility::isRowControl(view));
             auto report = [&](UIAccessibilityProblem::Kind kind) {
                 found.append({kind, role, classNameOf(element),
                               element->object() ? element->object()->objectName() : QString(), name, path});
             };
             // A wrong role hides a missing name, as the two share one chain, while the checks
             // below stand alone. A label with a tap recogniser and the StaticText role gives
             // WrongRole only, named or not; an enabled Button with neither name nor action gives
             // both Unnamed and NoAction.
             if (operable && !isInteractiveRole(role)) {
                 report(UIAccessibilityProblem::Kind::WrongRole);
             } else if ((operable || needsName(role)) && name.isEmpty()) {
                 report(UIAccessibilityProblem::Kind::Unnamed);
             }
             // Disabled controls are let off because they may withdraw their actions, as
             // UIAccessibleButton::actionNames() does.
             if (promisesAction(role) && actions.isEmpty() && !element->state().disabled) {
                 report(UIAccessibilityProblem::Kind::NoAction);
             }
             if (!UIAccessibility::isPlainName(fullName)) {
                 report(UIAccessibilityProblem::Kind::NotPlain);
             }
         });
    // These come from the widgets and not from the walk, so there is no element to ask: the role
    // is always StaticText, and the drawn text, with its line breaks and runs of spaces collapsed,
    // stands in the name's place.
    for (const UIDrawnTexts::Drawn& drawn : UIDrawnTexts::unread(root)) {
        found.append({UIAccessibilityProblem::Kind::Unread, QAccessible::StaticText,
                      QString::fromLatin1(drawn.label->metaObject()->className()), drawn.label->objectName(),
                      drawn.text.simplified(), viewPath(drawn.label, root)});
    }
    return found;
}

QString UIAccessibilityAudit::report(QWidget* root) {
    QStringList lines;
    for (const UIAccessibilityProblem& problem : problems(root)) {
        lines << problem.describe();
    }
    return lines.join(QLatin1Char('\n'));
}

// The name must match exactly, with no trimming. The walk has no early exit, so it goes on after a
// match, and the test on match keeps the first one.
QAccessibleInterface* UIAccessibilityAudit::find(QWidget* root, QAccessible::Role role, const QString& name) {
    QAccessibleInterface* match = nullptr;
    walk(QAccessible::queryAccessibleInterface(root), QString(),
         [&](QAccessibleInterface* element, const QString&) {
             if (!match && element->role() == role && element->text(QAccessible::Name) == name) {
                 match = element;
             }
         });
    return match;
}

QString UIAccessibilityAudit::label(QAccessibleInterface* element) {
    if (!element) {
        return QStringLiteral("nothing");
    }
    // valueToKey() answers null for a value that is no single key of the enum, which is printed as
    // "?". simplified() below takes line breaks out of the name, so that a fault stays on one
    // line.
    const char* roleName = QMetaEnum::fromType<QAccessible::Role>().valueToKey(int(element->role()));
    return QStringLiteral("%1 '%2'").arg(QLatin1String(roleName ? roleName : "?"),
                                         element->text(QAccessible::Name).simplified());
}

namespace {

// Whether going from a to b by Tab goes back against the reading order: up to an earlier row,
// or left within one row.
bool goesBack(const QRect& a, const QRect& b) {
    // An empty rectangle has no place to compare, and when one holds the other, as a row and the
    // button in it, neither comes first.
    if (a.isEmpty() || b.isEmpty() || a.contains(b) || b.contains(a)) {
        return false;
    }
    // Two elements share a row when they overlap by at least half the height of the lower one.
    // With a at x 100 and b at x 0, both 50 wide, 20 high and at y 0, the overlap is 19 and 38 >=
    // 20, so it is one row; b's right edge 49 is left of 100, so Tab goes back.
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    const bool sameRow = overlap * 2 >= std::min(a.height(), b.height());
    return sameRow ? b.right() <= a.left() : b.bottom() <= a.top();
}

// Elements of a list, in tree order, out of their order on screen.
void checkListOrder(QAccessibleInterface* element, QStringList& faults) {
    if (!element || !element->isValid() || element->state().invisible) {
        return;
    }
    if (element->role() == QAccessible::List) {
        QRect previous;
        QAccessibleInterface* previousRow = nullptr;
        for (int i = 0; i < element->childCount(); ++i) {
            QAccessibleInterface* row = element->child(i);
            // A skipped row leaves previous as it was, so the next row shown is compared with the
            // last one shown.
            if (!row || !row->isValid() || row->state().invisible || row->rect().isEmpty()) {
                continue;
            }
            const QRect rect = row->rect();
            if (previousRow && (rect.top() < previous.top() ||
                                (rect.top() == previous.top() && rect.left() < previous.left()))) {
                faults << QStringLiteral(
                              "list %1: %2 comes after %3 in the tree but shows above or before it")
                              .arg(UIAccessibilityAudit::label(element), UIAccessibilityAudit::label(row),
                                   UIAccessibilityAudit::label(previousRow));
            }
            // Moves on even after a fault, so only neighbours are compared: tops of 0, 40, 20, 60
            // give one fault, for 20 after 40, and 60 is then measured against 20.
            previous = rect;
            previousRow = row;
        }
    }
    // Goes on below lists and other elements alike, so a list nested in a row is checked by
    // itself.
    for (int i = 0; i < element->childCount(); ++i) {
        checkListOrder(element->child(i), faults);
    }
}

} // namespace

QString UIAccessibilityAudit::keyboardReport(QWidget* window) {
    QStringList faults;
    QWidget* scope = UIKeyboardNavigation::focusScope(window);
    const QList<UIKeyboardNavigation::Target> order = UIKeyboardNavigation::focusOrder(window);
    QList<QAccessibleInterface*> stops;
    // The stops must be complete before the walk below, which takes an element missing from them
    // as one that Tab does not reach.
    for (const UIKeyboardNavigation::Target& target : order) {
        QAccessibleInterface* element = UIKeyboardNavigation::accessibleOf(target);
        if (stops.contains(element)) {
            faults << QStringLiteral("Tab reaches %1 twice").arg(label(element));
        }
        if (!stops.isEmpty() && element && goesBack(stops.last()->rect(), element->rect())) {
            faults << QStringLiteral("Tab goes back from %1 to %2").arg(label(stops.last()), label(element));
        }
        stops << element;
    }
    const QRect screen = window->rect();
    walk(QAccessible::queryAccessibleInterface(scope), QString(),
         [&](QAccessibleInterface* element, const QString&) {
             // What passes this test is an enabled control that is no stop and has no other way
             // in: not through the field it is edited in, not through a page or list that Tab
             // enters, and not in a view meant to have no stops.
             if (!isInteractiveRole(element->role()) || element->state().disabled ||
                 stops.contains(element) || UIKeyboardNavigation::isEditedThroughItsField(element) ||
                 insideStopThatWalksItsOwn(element, stops) || insideViewWithNoStops(element)) {
                 return;
             }
             const QRect rect = element->rect();
             // Accessible rectangles are in screen coordinates while window->rect() starts at 0,0.
             // In a window at 300,200, an element at 310,250 becomes 10,50.
             const QRect inWindow(window->mapFromGlobal(rect.topLeft()), rect.size());
             auto* view = qobject_cast<QWidget*>(element->object());
             // Rows kept just outside a scrolled list's edge are not on screen.
             if (inWindow.intersects(screen) && (!view || !view->visibleRegion().isEmpty())) {
                 faults << QStringLiteral("Tab never reaches %1").arg(label(element));
             }
         });
    checkListOrder(QAccessible::queryAccessibleInterface(scope), faults);
    return faults.join(QLatin1Char('\n'));
}

QString UIAccessibilityAudit::listOrderReport(QWidget* root) {
    QStringList faults;
    checkListOrder(QAccessible::queryAccessibleInterface(root), faults);
    return faults.join(QLatin1Char('\n'));
}

QStringList UIAccessibilityAudit::tabWalk(QWidget* window, int limit, bool backwards) {
    QStringList visited;
    UIKeyboardNavigation& navigation = UIKeyboardNavigation::shared();
    // The walk ends when it comes back to where its first press went. A list gives a row's view
    // to another row once the first scrolls away and back: the place is what it says and where.
    QString firstLabel;
    QRect firstRect;
    for (int i = 0; i < limit; ++i) {
        // Looked up anew for each press, since the press before may have moved the focus. With no
        // focus the window gets the key.
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        // sendEvent() returns only after the key has been handled, so current() below can be asked
        // at once.
        QApplication::sendEvent(receiver, &press);
        QAccessibleInterface* now = UIKeyboardNavigation::accessibleOf(navigation.current());
        const QString said = label(now);
        const QRect at = now ? now->rect() : QRect();
        // The first stop is only noted, and the later one that equals it is not added again. With
        // stops A, B, C and the focus on A, the presses reach B, C, A and B, and the answer is B,
        // C, A. If Tab stays where it is, the second press ends the walk with one entry.
        if (i == 0) {
            firstLabel = said;
            firstRect = at;
        } else if (said == firstLabel && at == firstRect) {
            break;
        }
        visited << said;
    }
    return visited;
}

QString UIAccessibilityProblem::describe() const {
    // Indexed by the value of Kind, so the order must follow the enum: NoAction is 2 and gives "no
    // action". A new kind needs its text at the same position.
    static const char* const kKinds[] = {"unnamed", "wrong role for a control", "no action", "not plain text",
                                         "text read by no element"};
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* roleName = roles.valueToKey(int(role));
    // One arg() call with all the strings fills the places in a single pass, so a "%1" inside a
    // name or object name is printed as it is.
    return QStringLiteral("%1: %2 %3 '%4' named '%5' at %6")
        .arg(QLatin1String(kKinds[int(kind)]), QLatin1String(roleName ? roleName : "?"), className,
             objectName, name, path);
}
