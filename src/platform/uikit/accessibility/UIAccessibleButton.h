#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

// Any button of the kit or the app. Every action is a tap: press and toggle both go through
// click(), so the button's clicked() handlers run and what it draws follows, where the stock
// interface only flips the checked state (toggle) or clicks later on a timer (press).
class UIAccessibleButton : public QAccessibleWidget {
public:
    explicit UIAccessibleButton(QAbstractButton* button);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    // What the button shows as its title; buttons that draw their own title override it.
    [[nodiscard]] virtual QString title() const;

protected:
    [[nodiscard]] QAbstractButton* button() const;
};
