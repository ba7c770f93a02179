/*
 * Builds and refreshes the chat's navigation bar: back button with unread count, the partner's
 * name as title, and at the right either cancel or the call and detail buttons.
 * configNavigationItem can run repeatedly; it reuses the back, title and partner widgets while
 * they exist and then updates only text, size and visibility. didMessageUnReadCountChanged gathers
 * unread changes into one delayed run of it. Cancel, call and detail taps leave as signals, while
 * back pops the screen from here.
 */
#include "WQChatNavigationBar.h"

#include "ChatConversation.h"
#include "UIFontCustomFont.h"
#include "WQMT_ScrollViewController.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVContactItem.h"
#include "UIAccessibility.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIEdgeInsets.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIViewController.h"
#include "UserDefaults.h"
#include "WQChatAlert.h"
#include "WQNameUtility.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

// A child of the screen and deleted with it. The conversation and the container are used without
// null tests, so both must be there before the first configuration.
WQChatNavigationBar::WQChatNavigationBar(UIViewController* screen, ChatConversation* conversation,
                                         WQMT_ScrollViewController* container)
    : QObject(screen), m_screen(screen), m_conversation(conversation), m_container(container) {}

// The badge's text and width: 5 gives "5" at 22, 10 to 99 take 30, and 100 gives "99＋" at 42. At
// 22, the badge's height, a single digit sits in a full circle with the corner radius of 11.
QPair<QString, int> WQChatNavigationBar::unreadBadge(int count) {
    if (count > 99) {
        return {QStringLiteral("99＋"), 42};
    }
    return {QString::number(count), count >= 10 ? 30 : 22};
}

void WQChatNavigationBar::configNavigationItem() {
    const int screenWidth = DeviceProfile::current().screenWidth;
    // Without a partner there is no contact to count for, so the count is 0 and the badge stays
    // hidden.
    const int unread =
        m_conversation->chatUser()
            ? RVChatListDBHelper::selectUnReadMessageCountWithContactId(m_conversation->chatUser()->groupId)
            : 0;
    UINavigationItem* item = m_screen->navigationItem();
    // The width when no badge is shown, 225 on a screen 375 wide; the branch with unread messages
    // replaces it with 180.
    int titleWidth = screenWidth - 150;
    // The back button outlives every rebuild: one with the focus (the first stop of a chat opened
    // by the keyboard) keeps it while the count beside it comes and goes.
    if (!m_backItem || !m_backItem->customView() || !m_badge || !m_backButton) {
        auto* group = new QWidget;
        auto* backButton = new RVButton(group);
        backButton->setGeometry(0, 0, 40, 44);
        backButton->setImageNamed(QStringLiteral("icon_nav_back_normal"));
        backButton->setImageNamed(QStringLiteral("icon_nav_back_high"), RVButton::State::Highlighted);
        connect(backButton, &RVButton::clicked, this, [this] { back(); });
        UIAccessibility::setRole(backButton, QAccessible::Button, [this] { back(); });
        // The count is part of 返回 (a tap on it goes back), not a stop of its own: 返回's name
        // says it, a screen reader still reads it as text, and 返回's ring keeps off it.
        auto* badge = new RVButton(group);
        badge->setObjectName(QStringLiteral("unreadBadge"));
        badge->setFocusPolicy(Qt::NoFocus);
        badge->setTitleFont(UIFontCustomFont::systemFontOfSize(14));
        badge->setTitleColor(UIColorXXKit::textBlackColor());
        badge->setBackgroundColor(UIColorXXKit::colorWithHexString(QStringLiteral("E1E1E1")));
        badge->setCornerRadius(11);
        badge->setBorder(0.5, Qt::transparent);
        connect(badge, &RVButton::clicked, this, [this] { back(); });
        UIAccessibility::setRole(badge, QAccessible::StaticText);
        m_backButton = backButton;
        m_badge = badge;
        m_backItem = UIBarButtonItem::withCustomView(group);
    }
    QWidget* group = m_backItem->customView();
    if (unread < 1) {
        m_backButton->setAccessibleName(QStringLiteral("返回"));
        m_badge->hide();
        group->resize(40, 44);
    } else {
        const auto [text, width] = unreadBadge(unread);
        const QString count = QStringLiteral("%1条未读").arg(text);
        m_badge->setTitle(text);
        m_badge->setGeometry(32, 11, width, 22);
        m_badge->setAccessibleName(count);
        m_backButton->setAccessibleName(QStringLiteral("返回，%1").arg(count));
        m_badge->show();
        // Wide enough for the widest badge, which starts at 32 and ends at 32 + 42 = 74; a child
        // reaching past its parent would be clipped.
        group->resize(85, 44);
        titleWidth = 180;
    }
    item->setLeftBarButtonItem(m_backItem);

    // The title view and the partner buttons outlive rebuilds too: a read that a press on
    // 联系人详情 sets off rebuilds the bar, and would take the focus from under the person.
    if (!m_titleView || !m_titleLabel || !m_navEarpieceModeBtn) {
        buildTitleView();
    }
    // The width has to be set before configNavigationView, which measures and centres the name by
    // it.
    m_titleView->setFixedSize(titleWidth, 44);
    item->setTitleView(m_titleView);
    configNavigationView();

    // The cancel item is made on each rebuild in this mode, while m_partnerItem is kept aside and
    // put back once the mode ends.
    if (m_container->isEditingState()) {
        item->setRightBarButtonItem(
            UIBarButtonItem::withTitle(WQChatAlert::kCancel, [this] { emit cancelTapped(); }));
    } else {
        if (!m_partnerItem || !m_partnerItem->customView()) {
            m_partnerItem = UIBarButtonItem::withCustomView(buildPartnerButtons());
        }
        item->setRightBarButtonItem(m_partnerItem);
    }
    refreshVoicePlayModeStatus();
}

// Makes the widgets only. The name and the geometry come from configNavigationView, and whether
// the earpiece icon shows from refreshVoicePlayModeStatus, so both have to run afterwards.
void WQChatNavigationBar::buildTitleView() {
    auto* titleView = new QWidget;
    auto* label = new QLabel(titleView);
    label->setObjectName(QStringLiteral("titleLabel"));
    label->setFont(UIFontCustomFont::systemFontOfSize(kTitleFontSize));
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
    label->setPalette(palette);
    auto* earpiece = new RVButton(titleView);
    earpiece->setAccessibleName(QStringLiteral("听筒模式"));
    earpiece->setImageNamed(QStringLiteral("icon_nav_hearing_normal"));
    earpiece->setImageNamed(QStringLiteral("icon_nav_hearing_pressed"), RVButton::State::Highlighted);
    earpiece->hide();
    m_titleLabel = label;
    m_navEarpieceModeBtn = earpiece;
    m_titleView = titleView;
}

// The returned widget has no parent yet; the caller hands it to the bar item. Presses are only
// reported as signals, for the owner of the bar to act on.
QWidget* WQChatNavigationBar::buildPartnerButtons() {
    auto* right = new QWidget;
    right->resize(80, 44);
    auto* call = new RVButton(right);
    call->setAccessibleName(kCallName);
    call->setGeometry(0, 0, 40, 44);
    call->setImageNamed(QStringLiteral("icon_nav_contact_call_normal"));
    call->setImageNamed(QStringLiteral("icon_nav_contact_call_high"), RVButton::State::Highlighted);
    // Opposite insets move the icon 8 to the left and leave its size alone.
    call->setImageEdgeInsets(UIEdgeInsets{0, -8, 0, 8});
    connect(call, &RVButton::clicked, this, [this] { emit callTapped(); });
    // An accessible press emits the same signal as a click.
    UIAccessibility::setRole(call, QAccessible::Button, [this] { emit callTapped(); });
    auto* detail = new RVButton(right);
    detail->setAccessibleName(kDetailName);
    detail->setGeometry(44, 0, 40, 44);
    detail->setImageNamed(QStringLiteral("icon_nav_contact_detail_normal"));
    detail->setImageNamed(QStringLiteral("icon_nav_contact_detail_high"), RVButton::State::Highlighted);
    detail->setImageEdgeInsets(UIEdgeInsets{0, -8, 0, 8});
    detail->setTitleColor(Qt::white);
    connect(detail, &RVButton::clicked, this, [this] { emit detailTapped(); });
    UIAccessibility::setRole(detail, QAccessible::Button, [this] { emit detailTapped(); });
    return right;
}

// The label is centred in the title view, the earpiece icon just left of it.
void WQChatNavigationBar::configNavigationView() {
    if (!m_titleLabel || !m_titleView) {
        return;
    }
    const QString name = m_conversation->chatUser()
                             ? WQNameUtility::selectNameShow(m_conversation->chatUser().get())
                             : QString();
    // Keeps 10 free at each side of the longest name; a name that does not fit loses its middle,
    // so its start and end stay readable.
    const int maxWidth = m_titleView->width() - 20;
    const QFontMetrics metrics(m_titleLabel->font());
    m_titleLabel->setText(metrics.elidedText(name, Qt::ElideMiddle, maxWidth));
    // Assistive tools get the full name, even where the visible text is shortened.
    m_titleLabel->setAccessibleName(name);
    // A chat opened from the keyboard starts on 返回: a screen reader says whose chat it is.
    if (m_backButton) {
        m_backButton->setAccessibleDescription(name);
    }
    // In a title view 225 wide, a name measuring 100 gives a label of 102 at x = (225 - 102) / 2 =
    // 61, and the earpiece icon goes to 41. The 2 extra pixels leave the text a little room.
    const int width = std::min(maxWidth, metrics.horizontalAdvance(m_titleLabel->text()) + 2);
    m_titleLabel->setGeometry((m_titleView->width() - width) / 2, 0, width, 44);
    if (m_navEarpieceModeBtn) {
        // A name at full width starts at x = 10, which would put the icon at -10; the clamp keeps
        // it inside the title view.
        m_navEarpieceModeBtn->setGeometry(std::max(0, m_titleLabel->x() - 20), 0, 20, 44);
    }
}

// Shows the text in place of the name until the next configNavigationView writes the name again.
// While the screen is disappearing the bar is left alone and only the flag records that a change
// was asked for.
void WQChatNavigationBar::configWorkRedPointNav(const QString& text) {
    if (m_container->isViewWillDisappear()) {
        m_isNavigationControllerBarsChanged = true;
        return;
    }
    if (m_titleLabel) {
        m_titleLabel->setText(text);
    }
    refreshVoicePlayModeStatus();
}

// Each call cancels the waiting rebuild and starts the delay afresh, so a burst of changes costs
// one rebuild and one unread query, kNavigationDelay after the last of them.
void WQChatNavigationBar::didMessageUnReadCountChanged() {
    dispatch::cancel(m_navigationTask);
    QPointer<WQChatNavigationBar> weak(this);
    m_navigationTask = dispatch::mainAfter(
        kNavigationDelay,
        [weak] {
            if (weak) {
                // The task has run, so its id is cleared and the next change does not cancel a
                // finished one.
                weak->m_navigationTask = 0;
                weak->configNavigationItem();
            }
        },
        this);
}

// The setting is read on each call, so a change of play mode appears in the bar only once this is
// called again.
void WQChatNavigationBar::refreshVoicePlayModeStatus() {
    if (m_navEarpieceModeBtn) {
        m_navEarpieceModeBtn->setVisible(UserDefaults::standard().boolForKey(kAudioPlayStateKey));
    }
}

void WQChatNavigationBar::back() {
    // Outside a navigation controller there is nothing to pop, and the press has no effect.
    if (UINavigationController* navigation = m_screen->navigationController()) {
        navigation->popViewController(true);
    }
}

RVButton* WQChatNavigationBar::unreadBadgeLabel() const {
    // isHidden() tells whether the badge itself was hidden, whereas isVisible() would also be
    // false for a shown badge whose bar is not on screen yet. Callers get null when there is no
    // unread count to show.
    return m_badge && !m_badge->isHidden() ? m_badge.data() : nullptr;
}
