#include "UIAccessibleView.h"

UIAccessibleView::UIAccessibleView(QWidget* view, QAccessible::Role role) : QAccessibleWidget(view, role) {}

QAccessible::State UIAccessibleView::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (role() == QAccessible::Dialog || role() == QAccessible::AlertMessage) {
        state.modal = true;
    }
    return state;
}
