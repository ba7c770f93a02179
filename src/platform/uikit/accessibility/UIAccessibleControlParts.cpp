#include "UIAccessibleControlParts.h"

#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"

namespace {

bool holdsControl(QAccessibleInterface* element) {
    if (!element || !element->isValid() || element->state().invisible) {
        return false;
    }
    if (UIAccessibilityAudit::isInteractiveRole(element->role())) {
        return true;
    }
    for (int i = 0; i < element->childCount(); ++i) {
        if (holdsControl(element->child(i))) {
            return true;
        }
    }
    return false;
}

} // namespace

QList<QAccessibleInterface*> partsHoldingControls(const QAccessibleWidget& element) {
    QList<QAccessibleInterface*> parts;
    for (int i = 0; i < element.QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface* part = element.QAccessibleWidget::child(i);
        if (holdsControl(part)) {
            parts << part;
        }
    }
    return parts;
}

QString unlistedLabelsText(const QAccessibleWidget& element, const QString& name,
                           const QString& description) {
    QStringList unsaid;
    const auto* self = qobject_cast<const QWidget*>(element.object());
    for (int i = 0; i < element.QAccessibleWidget::childCount(); ++i) {
        QAccessibleInterface* part = element.QAccessibleWidget::child(i);
        auto* view = part ? qobject_cast<QWidget*>(part->object()) : nullptr;
        if (!view || !view->isVisibleTo(self) || holdsControl(part)) {
            continue;
        }
        for (const QString& text : UIAccessibility::textsShownBy(view)) {
            if (!UIAccessibility::says(name, text) && !UIAccessibility::says(description, text)) {
                unsaid << text;
            }
        }
    }
    return unsaid.join(QStringLiteral(", "));
}
