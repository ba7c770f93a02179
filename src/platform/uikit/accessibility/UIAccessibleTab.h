#pragma once

#include <QAccessibleWidget>

class UITabBarButton;

// One tab of the tab bar: named by its item's title, selectable, selected while it is the
// current tab, its badge as the description; pressing it is tapping it.
class UIAccessibleTab : public QAccessibleWidget {
public:
    explicit UIAccessibleTab(UITabBarButton* tab);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    [[nodiscard]] UITabBarButton* tab() const;
};
