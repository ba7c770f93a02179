/*
 * Describes a QAbstractButton to assistive technology, adding to what QAccessibleWidget already
 * tells: a role, a state, a name that falls back on what the button shows, and actions. The
 * interface keeps no copy of anything and asks the button on each call, so its answers follow the
 * button as it changes. hasMenu() is shared by role(), state(), actionNames() and doAction(). The
 * action names offered are the ones doAction() carries out, so the two must change together.
 */
#include "UIAccessibleButton.h"

#include "UIAccessibleList.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// Only push buttons and tool buttons can carry a menu here; other kinds of button answer false.
bool hasMenu(const QAbstractButton* button) {
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        return push->menu() != nullptr;
    }
    if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        return tool->menu() != nullptr;
    }
    return false;
}

// The clear button that QLineEdit::setClearButtonEnabled() adds shows only an icon; its action
// goes by this object name in Qt.
bool isFieldClearButton(const QAbstractButton* button) {
    auto* tool = qobject_cast<const QToolButton*>(button);
    return tool && tool->defaultAction() &&
           tool->defaultAction()->objectName() == QLatin1String("_q_qlineeditclearaction");
}

// "&Save" shows as "Save"; "&&" is a literal ampersand.
QString withoutMnemonic(QString text) {
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // After the removal i still moves on, which steps over the character that slid into
            // the gap. "&Save" becomes "Save", and in "A && B" the first ampersand goes while the
            // second is skipped and stays, giving "A & B".
            text.remove(i, 1);
        }
    }
    return text;
}

// A title broken under its icon ("发送给\n好友") is one phrase: it reads without the break, and
// the Han characters on either side of it run on as they would in one line.
QString withoutLineBreaks(const QString& text) {
    QString joined;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QChar::LineSeparator) {
            joined += c;
            continue;
        }
        // The break vanishes only between two Han characters: "发送给\n好友" gives "发送给好友", while
        // "Save\nas" gives "Save as". A break at the start or the end of the text becomes a space.
        const bool runsOn = !joined.isEmpty() && i + 1 < text.size() &&
                            joined.back().script() == QChar::Script_Han &&
                            text.at(i + 1).script() == QChar::Script_Han;
        if (!runsOn) {
            joined += QLatin1Char(' ');
        }
    }
    return joined;
}

} // namespace

UIAccessibleButton::UIAccessibleButton(QAbstractButton* button) : QAccessibleWidget(button) {}

QAbstractButton* UIAccessibleButton::button() const {
    // The cast holds because the constructor takes nothing but a QAbstractButton.
    return static_cast<QAbstractButton*>(widget());
}

QAccessible::Role UIAccessibleButton::role() const {
    const QAbstractButton* b = button();
    // Asked first because radio buttons are checkable as well and would otherwise be told as check
    // boxes.
    if (qobject_cast<const QRadioButton*>(b)) {
        return QAccessible::RadioButton;
    }
    if (qobject_cast<const QCheckBox*>(b) || b->isCheckable()) {
        return QAccessible::CheckBox;
    }
    if (hasMenu(b)) {
        return QAccessible::ButtonMenu;
    }
    return QAccessible::Button;
}

QAccessible::State UIAccessibleButton::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    const QAbstractButton* b = button();
    state.pressed = b->isDown();
    if (b->isCheckable()) {
        state.checkable = true;
        state.checked = b->isChecked();
        // A partly checked box answers true to isChecked(), so checked is taken back here to leave
        // the mixed state alone.
        if (auto* box = qobject_cast<const QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked) {
            state.checked = false;
            state.checkStateMixed = true;
        }
    }
    if (auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault()) {
        state.defaultButton = true;
    }
    if (hasMenu(b)) {
        state.hasPopup = true;
    }
    state.offscreen = state.offscreen || UIAccessibleList::isScrolledOut(b);
    return state;
}

QString UIAccessibleButton::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) {
        return QAccessibleWidget::text(t);
    }
    // The first source that has something wins: the base class's name, the drawn title, the
    // tooltip, and last a fixed phrase for a field's clear button, which shows only an icon.
    QString name = QAccessibleWidget::text(t);
    if (name.isEmpty()) {
        name = title();
    }
    if (name.isEmpty()) {
        name = button()->toolTip();
    }
    if (name.isEmpty() && isFieldClearButton(button())) {
        name = QStringLiteral("清除文本");
    }
    return name;
}

QString UIAccessibleButton::title() const {
    return withoutLineBreaks(withoutMnemonic(button()->text()));
}

QStringList UIAccessibleButton::actionNames() const {
    QStringList names;
    // A disabled button offers no action of its own, only those of the base class. A menu takes
    // the place of press, and a checkable button lists toggle ahead of press.
    if (button()->isEnabled()) {
        if (hasMenu(button())) {
            names << showMenuAction();
        } else if (button()->isCheckable()) {
            names << toggleAction() << pressAction();
        } else {
            names << pressAction();
        }
    }
    return names + QAccessibleWidget::actionNames();
}

void UIAccessibleButton::doAction(const QString& actionName) {
    QAbstractButton* b = button();
    // The button may have been disabled or hidden since its actions were read, so this is asked
    // again; the base class's actions are refused then too.
    if (!b->isEnabled() || !b->isVisible()) {
        return;
    }
    if (actionName == showMenuAction() && hasMenu(b)) {
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->showMenu();
        } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
            tool->showMenu();
        }
        return;
    }
    // Both names lead to click(), which also toggles a checkable button and emits the signals of a
    // mouse click, so the program reacts as it does to a tap.
    if (actionName == pressAction() || actionName == toggleAction()) {
        b->click();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
