#pragma once

#include <QAccessibleWidget>

class QLabel;

// A label, read as Qt reads one (its name, else the text it draws; a picture or a movie as
// such), and offscreen while a list it lies in has scrolled it wholly out of sight, as the rows
// around it are.
class UIAccessibleLabel : public QAccessibleWidget {
public:
    explicit UIAccessibleLabel(QLabel* label);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override;

private:
    [[nodiscard]] QLabel* label() const;
};
