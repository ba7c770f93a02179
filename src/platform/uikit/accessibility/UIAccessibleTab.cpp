#include "UIAccessibleTab.h"

#include "UIAccessibility.h"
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
        // The count on the tab is part of what the tab says ("消息，3"), whether the platform's
        // badge or a view laid on the button.
        const QString title = tab()->item()->title();
        QStringList said = UIAccessibility::labelsText(tab()).split(QStringLiteral(", "), Qt::SkipEmptyParts);
        said.removeAll(title);
        return said.isEmpty() ? title : title + QStringLiteral("，") + said.join(QStringLiteral("，"));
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
