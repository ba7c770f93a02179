#pragma once

#include <QAccessibleWidget>

// A table or collection view: its rows and items are its children, in the order they show on
// screen (top to bottom, then left to right) whatever order the reuse pool made them in.
class UIAccessibleList : public QAccessibleWidget {
public:
    explicit UIAccessibleList(QWidget* list);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

    // The interface of the list a row, item or own view (a header, a pull-to-refresh control)
    // lies in, or null.
    [[nodiscard]] static QAccessibleInterface* listAround(const QWidget* entry);
    // A list's rows, items and own views as the tree lists them.
    [[nodiscard]] static QList<QWidget*> entriesOf(const QWidget* list);
    // Whether a shown view that scrolls with a list lies wholly outside the part of the list that
    // shows in the window (the list's edges and those of the views around it): a row, an item, a
    // header or footer, a pull-to-refresh control, or anything inside one.
    [[nodiscard]] static bool isScrolledOut(const QWidget* view);

private:
    [[nodiscard]] QList<QWidget*> entries() const;
};

// The window: while a controller is presented, or an alert's panel shows in a view laid over the
// window, only what lies from that view up (an alert, a sheet, a presented screen, and what shows
// above them) is in the tree; the covered screen is not.
class UIAccessibleWindow : public QAccessibleWidget {
public:
    explicit UIAccessibleWindow(QWidget* window);

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;

private:
    [[nodiscard]] QList<QWidget*> shown() const;
};
