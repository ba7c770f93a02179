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

// A plain view whose subviews a screen reader meets in reading order (top to bottom, then left
// to right), whatever order they were made in.
class UIAccessibleReadingOrderView : public QAccessibleWidget {
public:
    explicit UIAccessibleReadingOrderView(QWidget* view);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

private:
    [[nodiscard]] QList<QWidget*> ordered() const;
};
