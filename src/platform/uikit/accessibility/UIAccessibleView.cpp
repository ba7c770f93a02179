#include "UIAccessibleView.h"

#include "UIAccessibility.h"

UIAccessibleView::UIAccessibleView(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}

QAccessible::Role UIAccessibleView::role() const {
    return UIAccessibility::role(widget()).value_or(QAccessibleWidget::role());
}

QAccessible::State UIAccessibleView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (role() == QAccessible::Dialog || role() == QAccessible::AlertMessage) {
        state.modal = true;
    }
    return state;
}

QString UIAccessibleView::text(QAccessible::Text t) const {
    QString value = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && value.isEmpty()) {
        value = UIAccessibility::labelsText(widget());
    }
    return value;
}

QStringList UIAccessibleView::actionNames() const {
    QStringList names;
    if (widget()->isEnabled() && UIAccessibility::hasPress(widget())) {
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void UIAccessibleView::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        if (widget()->isEnabled() && widget()->isVisible()) {
            UIAccessibility::press(widget());
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
