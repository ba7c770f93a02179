#include "UIAccessibleControlParts.h"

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
