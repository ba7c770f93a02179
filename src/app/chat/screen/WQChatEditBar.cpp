/*
 * Builds the bottom bar of multi-select mode and reports its button presses. The constructor pins
 * the bar to its parent's bottom, lays out buttons from a list of entries and leaves the bar
 * hidden; a click and an accessible press both come out as buttonTapped. setNoneChosen switches
 * the buttons between usable and dimmed.
 */
#include "WQChatEditBar.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "RVButton.h"
#include "UIAccessibility.h"
#include "UIButtonWQEdgeInsets.h"
#include "UIColorXXKit.h"
#include "UIView.h"

#include <cmath>

WQChatEditBar::WQChatEditBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editBottomMenuView"));
    UIView::setBackgroundColor(this, Qt::white);
    // The buttons stay kHeight (53) tall at the top of the bar; above a home indicator the other
    // 34 of the 87 remain empty below them.
    const double height = DeviceProfile::current().hasBottomInset() ? kHomeIndicatorHeight : kHeight;
    makeConstraints(this, [height](ConstraintMaker& make) {
        make.height().equalTo(height);
        make.bottom().left().right().equalToSuperview();
    });
    struct Entry {
        QString title;
        QString icon;
    };
    const QList<Entry> entries{{kForwardTitle, QStringLiteral("icon_chat_more_forward")}};
    const int count = int(entries.size());
    const double screenWidth = DeviceProfile::current().screenWidth;
    // Equal gaps at both sides and between buttons: one button of 300 on a screen 375 wide gives
    // (375 - 300) / 2 = 37.5, rounded up to 38.
    const double gap = std::ceil(float((screenWidth - kButtonWidth * count) / (count + 1)));
    QFont font;
    font.setPixelSize(17);
    QList<RVButton*> buttons;
    for (int i = 0; i < count; ++i) {
        auto* button = new RVButton(this);
        button->setGeometry(int(gap + (gap + kButtonWidth) * i), 0, int(kButtonWidth), int(kHeight));
        button->setImageNamed(entries[i].icon);
        button->setImageNamed(entries[i].icon, RVButton::State::Highlighted);
        button->setTitle(entries[i].title);
        button->setTitleFont(font);
        button->setTitleColor(UIColorXXKit::textBlackColor());
        button->setTitleColor(UIColorXXKit::textDarkGrayColor(), RVButton::State::Highlighted);
        // The tag is the base plus the entry's index, so the order of entries decides what a tap
        // means.
        button->setProperty("tag", kButtonTagBase + i);
        connect(button, &RVButton::clicked, this, [this, button] { emit buttonTapped(button); });
        UIAccessibility::setRole(button, QAccessible::Button, [this, button] {
            // This path does not pass through clicked, so the disabled state is tested here.
            if (button->isEnabled()) {
                emit buttonTapped(button);
            }
        });
        setImagePositionWithType(button, 0, 6);
        buttons.append(button);
    }
    // value() gives null past the end of the list; with one entry the last two pointers stay null
    // and setNoneChosen skips them.
    m_forwardButton = buttons.value(0);
    m_collectButton = buttons.value(1);
    m_deleteButton = buttons.value(2);
    hide();
}

void WQChatEditBar::setNoneChosen(bool none) {
    for (RVButton* button : {m_forwardButton, m_collectButton, m_deleteButton}) {
        if (button) {
            button->setEnabled(!none);
            UIView::applyAlpha(button, none ? 0.5 : 1.0);
        }
    }
}
