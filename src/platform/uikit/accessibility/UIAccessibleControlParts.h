#pragma once

#include <QAccessibleWidget>

// The element's children that hold a control (a button, a link, a field), left after its labels.
[[nodiscard]] QList<QAccessibleInterface*> partsHoldingControls(const QAccessibleWidget& element);

// An element whose name can already say what its labels say (a button, a row named by its
// labels): then it lists only its parts that hold a control, so nothing is read twice.
template <typename Base> class UIAccessibleControlParts : public Base {
public:
    using Base::Base;

    [[nodiscard]] int childCount() const override {
        return listsControlsOnly() ? int(partsHoldingControls(*this).size()) : Base::childCount();
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        return listsControlsOnly() ? partsHoldingControls(*this).value(index) : Base::child(index);
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        return listsControlsOnly()
                   ? int(partsHoldingControls(*this).indexOf(const_cast<QAccessibleInterface*>(child)))
                   : Base::indexOfChild(child);
    }

protected:
    [[nodiscard]] virtual bool listsControlsOnly() const = 0;
};
