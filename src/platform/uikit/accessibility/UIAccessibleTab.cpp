#include "UIAccessibleTab.h"

#include "UITabBarButton.h"
#include "UITabBarItem.h"

UIAccessibleTab::UIAccessibleTab(UITabBarButton* tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

UITabBarButton* UIAccessibleTab::tab() const {
    return static_cast<UITabBarButton*>(widget());
}

QAccessible::State UIAccessibleTab::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    state.selected = tab()->isSelected();
    return state;
}

QString UIAccessibleTab::text(QAccessible::Text t) const {
    QString value = QAccessibleWidget::text(t);
    if (!value.isEmpty() || !tab()->item()) {
        return value;
    }
    if (t == QAccessible::Name) {
        return tab()->item()->title();
    }
    if (t == QAccessible::Description) {
        return tab()->item()->badgeValue();
    }
    return value;
}

QStringList UIAccessibleTab::actionNames() const {
    QStringList names;
    if (tab()->isEnabled()) {
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void UIAccessibleTab::doAction(const QString& actionName) {
    if (actionName == pressAction()) {
        if (tab()->isEnabled() && tab()->isVisible()) {
            tab()->tap();
        }
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
