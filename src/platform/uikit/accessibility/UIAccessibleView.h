#pragma once

#include "UIAccessibleControlParts.h"

#include <QAccessibleWidget>

class UILongPressGestureRecognizer;

// The enabled long press a view answers (its menu), or null.
[[nodiscard]] UILongPressGestureRecognizer* menuPressOf(const QWidget* view);

// A view with the role UIAccessibility::setRole() gave it, named by its labels (a label by its
// own text) when it has no name, with the press it was given. Alerts and dialogs report
// themselves modal: what lies under them is out of reach while they show. A control (a button)
// lists only the parts that hold a control of their own; what its labels say is its name, or its
// description where a name of its own does not say it.
class UIAccessibleView : public UIAccessibleControlParts<QAccessibleWidget> {
public:
    UIAccessibleView(QWidget* view, QAccessible::Role role);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

protected:
    [[nodiscard]] bool listsControlsOnly() const override;
};

// A HUD: an alert that a screen reader speaks as it comes, named by what it says as plain text.
// It takes the user nowhere (it is not modal: it lets touches through or goes by itself) and lists
// no labels of its own, as its name says them. One that says nothing (a bare spinner), or that is
// busy with work under way (a loading badge that says 获取验证码), is a busy animation.
class UIAccessibleHUD : public UIAccessibleControlParts<QAccessibleWidget> {
public:
    explicit UIAccessibleHUD(QWidget* hud);

    [[nodiscard]] QAccessible::Role role() const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] QString text(QAccessible::Text t) const override;

protected:
    [[nodiscard]] bool listsControlsOnly() const override { return true; }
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

// The control a row stands for (UIAccessibility::setRowControl): no element of its own, as the
// row's name says what it says and the row's actions are its own. Only its parts that hold a
// control (a link in its text) are listed.
class UIAccessibleRowPart : public UIAccessibleControlParts<QAccessibleWidget> {
public:
    explicit UIAccessibleRowPart(QWidget* control);

    [[nodiscard]] QString text(QAccessible::Text t) const override;

protected:
    [[nodiscard]] bool listsControlsOnly() const override { return true; }
};

// A plain view whose elements a screen reader may be told to pass over while it still shows (a
// layer of a bar faded under another that has the same controls): then it reports itself
// invisible and lists nothing.
class UIAccessibleHideableView : public QAccessibleWidget {
public:
    explicit UIAccessibleHideableView(QWidget* view);

    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
};
