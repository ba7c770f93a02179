#pragma once

#include <QAccessibleWidget>

// A container with the role UIAccessibility::setRole() gave it. Alerts and dialogs report
// themselves modal: what lies under them is out of reach while they show.
class UIAccessibleView : public QAccessibleWidget {
public:
    UIAccessibleView(QWidget* view, QAccessible::Role role);
    [[nodiscard]] QAccessible::State state() const override;
};
