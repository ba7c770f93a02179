#pragma once

#include <QAccessibleWidget>

// The element's children that hold a control (a button, a link, a field), left after its labels.
[[nodiscard]] QList<QAccessibleInterface*> partsHoldingControls(const QAccessibleWidget& element);

// What the labels the element does not list say that its name and description do not, joined in
// the order they are read; empty when its name (or description) already says all of it.
[[nodiscard]] QString unlistedLabelsText(const QAccessibleWidget& element, const QString& name,
                                         const QString& description);

// An element whose name can already say what its labels say (a button, a row named by its
// labels): then it lists only its parts that hold a control, so nothing is read twice. What the
// labels it leaves out say and its name does not (a button named "个人信息" over a nickname) is
// read as its description, so no text it shows is out of reach.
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
    [[nodiscard]] QString text(QAccessible::Text t) const override {
        const QString given = Base::text(t);
        if (t != QAccessible::Description || !listsControlsOnly()) {
            return given;
        }
        // An element that leaves its naming to another (the control a row stands for) has no
        // name of its own, and what its labels say is read there.
        const QString name = this->text(QAccessible::Name);
        if (name.isEmpty()) {
            return given;
        }
        const QString unlisted = unlistedLabelsText(*this, name, given);
        return given.isEmpty() || unlisted.isEmpty() ? given + unlisted
                                                     : given + QStringLiteral(", ") + unlisted;
    }

protected:
    [[nodiscard]] virtual bool listsControlsOnly() const = 0;
};
