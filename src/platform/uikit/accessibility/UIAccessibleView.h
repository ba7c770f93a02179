#pragma once

#include <QAccessibleWidget>

// A view with the role UIAccessibility::setRole() gave it, named by its labels when it has no
// name, with the press it was given. Alerts and dialogs report themselves modal: what lies
// under them is out of reach while they show.
class UIAccessibleView : public QAccessibleWidget {
public:
    UIAccessibleView(QWidget* view, QAccessible::Role role);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
};
