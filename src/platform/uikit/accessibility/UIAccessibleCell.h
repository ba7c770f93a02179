#pragma once

#include "UIAccessibleControlParts.h"

#include <QAccessibleWidget>
#include <QWidget>

// One of a list's own views that lies among its rows (a section header or footer, the list's
// header or footer view): its parent in the tree is the list, which lists it with its rows in
// screen order, not the content view the rows are laid out on.
class UIAccessibleListEntry : public QAccessibleWidget {
public:
    explicit UIAccessibleListEntry(QWidget* entry, QAccessible::Role role = QAccessible::Client);

    [[nodiscard]] QAccessibleInterface* parent() const override;
    // Offscreen while it lies wholly outside what the list shows: the list keeps a margin of rows
    // past its edges laid out for scrolling, which are not on screen.
    [[nodiscard]] QAccessible::State state() const override;
};

// A row of a table or an item of a collection: named by the name it was given, whole or in parts
// (UIAccessibility::givenName), else by what its labels show (which it then does not list again);
// selected while its list has it selected; pressing it is tapping it, or tapping
// the control it stands for. A row with swipe buttons offers each as an action of that title,
// and its menu opens them, with the focus on the first.
class UIAccessibleCell : public UIAccessibleControlParts<UIAccessibleListEntry> {
public:
    explicit UIAccessibleCell(QWidget* cell);

    // The list of the kind that lays the row or item out, if one does.
    template <typename List> [[nodiscard]] static List* listOf(const QWidget* cell) {
        for (QWidget* parent = cell ? cell->parentWidget() : nullptr; parent;
             parent = parent->parentWidget()) {
            if (auto* list = qobject_cast<List*>(parent)) {
                return list;
            }
        }
        return nullptr;
    }

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    // A row named by its labels.
    [[nodiscard]] bool listsControlsOnly() const override;

private:
    [[nodiscard]] bool isSelected() const;
    // The control the row stands for, while a touch on the row would reach it.
    [[nodiscard]] QWidget* touchedControl() const;
    // Runs the tap on the list that shows the cell, if one does.
    void tap();
    // The titles of the row's swipe buttons, the first (at the row's edge) first.
    [[nodiscard]] QStringList swipeActionTitles() const;
    // Opens the row's swipe buttons and focuses the first in reading order; false when it has none.
    bool openSwipeActions();
};

// A plain view inside a row (its content view, a group of its labels): while the row is named
// by its labels, it too lists only its parts that hold a control.
class UIAccessibleRowInterior : public UIAccessibleControlParts<QAccessibleWidget> {
public:
    explicit UIAccessibleRowInterior(QWidget* view);

    // The row or item the view lies in, or null.
    [[nodiscard]] static QWidget* rowAround(const QWidget* view);

protected:
    [[nodiscard]] bool listsControlsOnly() const override;
};
