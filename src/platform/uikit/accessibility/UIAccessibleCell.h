#pragma once

#include <QAccessibleWidget>

// A row of a table or an item of a collection: named by what its labels show, selected while
// its list has it selected; pressing it is tapping it.
class UIAccessibleCell : public QAccessibleWidget {
public:
    explicit UIAccessibleCell(QWidget* cell);

    [[nodiscard]] QAccessibleInterface* parent() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    [[nodiscard]] bool isSelected() const;
    // Runs the tap on the list that shows the cell, if one does.
    void tap();
};
