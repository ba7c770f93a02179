#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// What a widget that paints its own controls tells assistive technology: its role, name and tap,
// and one element per painted control (a key, a title, a dot). Widgets implement it next to
// QWidget; installPaintedAccessibleFactory() makes QAccessible ask them.
class PaintedAccessibleSource {
public:
    struct Item {
        QString name;
        QAccessible::Role role = QAccessible::Button;
        QRect rect; // in the widget's coordinates
        bool selected = false;
        bool selectable = false;
    };

    virtual ~PaintedAccessibleSource() = default;
    [[nodiscard]] virtual QAccessible::Role accessibleRole() const = 0;
    [[nodiscard]] virtual QString accessibleText() const { return {}; }
    // What the control shows now, read after its name (a carousel's page).
    [[nodiscard]] virtual QString accessibleValue() const { return {}; }
    // Said after the name where a screen reader reads no value (a control that is a button).
    [[nodiscard]] virtual QString accessibleDescription() const { return {}; }
    // The widget's own tap, offered as the press action when there is one.
    [[nodiscard]] virtual bool hasAccessiblePress() const { return false; }
    virtual void accessiblePress() {}
    [[nodiscard]] virtual int accessibleItemCount() const { return 0; }
    [[nodiscard]] virtual Item accessibleItem(int index) const {
        Q_UNUSED(index);
        return {};
    }
    // Where the item is drawn when that is not one box (a link wrapped over two lines): one
    // rectangle a line, in the widget's coordinates. Empty: the item's rect alone.
    [[nodiscard]] virtual QList<QRect> accessibleItemLines(int index) const {
        Q_UNUSED(index);
        return {};
    }
    // Does exactly what a tap on the item does.
    virtual void accessiblePressItem(int index) { Q_UNUSED(index); }
    // False for a view inside a control that is one element as a whole (a carousel's pages):
    // that view is no element of its own.
    [[nodiscard]] virtual bool exposesChildView(const QWidget* child) const {
        Q_UNUSED(child);
        return true;
    }
    // A control whose value steps (a carousel's page): offered as the increase and decrease
    // actions, which the left and right arrows run.
    [[nodiscard]] virtual bool isAccessibleAdjustable() const { return false; }
    virtual void accessibleAdjust(bool forward) { Q_UNUSED(forward); }
};

// The lines a painted element is drawn on (its source's accessibleItemLines()), in its widget's
// coordinates; empty for any other element and for one drawn as a single box.
[[nodiscard]] QList<QRect> paintedItemLines(QAccessibleInterface* element);

// Installs (once) the factory that gives every PaintedAccessibleSource widget its interface.
void installPaintedAccessibleFactory();
