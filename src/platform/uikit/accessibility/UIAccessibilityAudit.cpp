#include "UIAccessibilityAudit.h"

#include "UIGestureRecognizer.h"
#include "UILongPressGestureRecognizer.h"
#include "UITapGestureRecognizer.h"

#include <QMetaEnum>
#include <QWidget>

#include <functional>

namespace {

using Visitor = std::function<void(QAccessibleInterface* element, const QString& path)>;

// Depth first over the visible elements; an invisible element hides its subtree as well.
// A painted part (a key, a dot, a title) has no object of its own.
QString classNameOf(QAccessibleInterface* element) {
    const QObject* object = element->object();
    return object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("painted");
}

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

bool needsName(QAccessible::Role role) {
    return UIAccessibilityAudit::isInteractiveRole(role) || role == QAccessible::AlertMessage ||
           role == QAccessible::Dialog;
}

// Roles whose element is there to be operated: these must offer an action.
bool promisesAction(QAccessible::Role role) {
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

// Actions that every focusable or scrollable widget has; they do not make it a control.
bool operatesTheElement(const QString& action) {
    return action != QAccessibleActionInterface::setFocusAction() &&
           action != QAccessibleActionInterface::scrollUpAction() &&
           action != QAccessibleActionInterface::scrollDownAction() &&
           action != QAccessibleActionInterface::scrollLeftAction() &&
           action != QAccessibleActionInterface::scrollRightAction();
}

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

} // namespace

bool UIAccessibilityAudit::isInteractiveRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ListItem:
    case QAccessible::Cell:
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
             const QString name = element->text(QAccessible::Name).trimmed();
             const QStringList actions = operatingActions(element);
             auto* view = qobject_cast<QWidget*>(element->object());
             const bool operable = !actions.isEmpty() || (view && takesTaps(view));
             auto report = [&](UIAccessibilityProblem::Kind kind) {
                 found.append({kind, role, classNameOf(element),
                               element->object() ? element->object()->objectName() : QString(), name, path});
             };
             if (operable && !isInteractiveRole(role)) {
                 report(UIAccessibilityProblem::Kind::WrongRole);
             } else if ((operable || needsName(role)) && name.isEmpty()) {
                 report(UIAccessibilityProblem::Kind::Unnamed);
             }
             if (promisesAction(role) && actions.isEmpty() && !element->state().disabled) {
                 report(UIAccessibilityProblem::Kind::NoAction);
             }
         });
    return found;
}

QString UIAccessibilityAudit::report(QWidget* root) {
    QStringList lines;
    for (const UIAccessibilityProblem& problem : problems(root)) {
        lines << problem.describe();
    }
    return lines.join(QLatin1Char('\n'));
}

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

QString UIAccessibilityProblem::describe() const {
    static const char* const kKinds[] = {"unnamed", "wrong role for a control", "no action"};
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* roleName = roles.valueToKey(int(role));
    return QStringLiteral("%1: %2 %3 '%4' named '%5' at %6")
        .arg(QLatin1String(kKinds[int(kind)]), QLatin1String(roleName ? roleName : "?"), className,
             objectName, name, path);
}
