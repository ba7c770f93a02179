/*
 * Builds and binds the parts the chat rows share: avatar, sender's name, bubble background, send
 * marks, check box, gestures and spoken name. The constructor makes the views once, then ties them
 * together with constraints and gestures. configChateMessageCell() stores the message and its
 * flags in members, and the steps it runs afterwards read those members. Taps, presses and button
 * clicks go to the delegate through report(). The views outlast a message, so a step has to reckon
 * with what the previous message left in them.
 */
#include "WQBaseMessageCell.h"

#include "ConstraintMaker.h"
#include "ImageAssets.h"
#include "RVButton.h"
#include "RVChatCache.h"
#include "RVContactItem.h"
#include "RVDateHelper.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "UIAccessibility.h"
#include "UIActivityIndicatorView.h"
#include "UIGestureRecognizerDelegate.h"
#include "UIImageView.h"
#include "UIKeyboardNavigation.h"
#include "UILongPressGestureRecognizer.h"
#include "UITapGestureRecognizer.h"
#include "WQBubbleImages.h"
#include "WQChatMessageCellDelegate.h"
#include "WQNameUtility.h"
#include "WQStretchableImageView.h"
#include "WidgetColors.h"

#include <QLabel>
#include <QPainter>

namespace {

const QString kAvatarPlaceholder = QStringLiteral("icon_avatar_default");
const QString kGroupAvatar = QStringLiteral("头像_讨论组");
// Between the parts of the row's name: sender, what the bubble says, time and send state.
const QString kSpokenSeparator = QStringLiteral("，");
const QString kGroupName = QStringLiteral("讨论组");
const QString kMyComputerAvatar = QStringLiteral("头像_我的电脑");
const QString kMyPhoneAvatar = QStringLiteral("my_device_mob");
const QColor kNameColor(0xAA, 0xAA, 0xAA);
const QColor kReadTimeColor(0xB6, 0xB5, 0xBC);
const QColor kSpinnerColor(0x80, 0x80, 0x80);
constexpr int kNameWidth = 200;
constexpr int kNameHeight = 20;
constexpr int kCheckBoxSize = 24;

} // namespace

// Lets the single tap and the double tap of the bubble both recognise: a tap is reported at
// once, and a second tap still makes a double tap.
class WQBaseMessageCell::TapPairing : public UIGestureRecognizerDelegate {
public:
    UIGestureRecognizer* singleTap = nullptr;
    UIGestureRecognizer* doubleTap = nullptr;

    // The pair is tested both ways round because either recogniser may be the one asking. For
    // other pairs, such as a tap and the long press, the answer is false.
    bool shouldRecognizeSimultaneously(UIGestureRecognizer* recognizer, UIGestureRecognizer* other) override {
        return (recognizer == singleTap && other == doubleTap) ||
               (recognizer == doubleTap && other == singleTap);
    }
};

WQBaseMessageCell::WQBaseMessageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                     QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent), m_tapPairing(std::make_unique<TapPairing>()) {
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    QWidget* content = contentView();

    m_avatorView = new UIImageView(content);
    m_avatorView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_avatorView->setCornerRadius(6);

    m_nameLabel = makeLabel(content, 13, kNameColor);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->hide();

    m_messageBackgroudView = new WQStretchableImageView(content);

    m_messageResendBtn = new RVButton(content);
    m_messageResendBtn->setImageNamed(QStringLiteral("icon_chat_message_resent_high"));
    m_messageResendBtn->setImageNamed(QStringLiteral("icon_chat_message_resent_normal"),
                                      RVButton::State::Highlighted);
    m_messageResendBtn->setAccessibleName(QStringLiteral("重新发送"));
    m_messageResendBtn->hide();
    connect(m_messageResendBtn, &RVButton::clicked, this, [this] { didClickResendBtn(); });

    m_activityIndicatorView = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, content);
    m_activityIndicatorView->setColor(kSpinnerColor);
    m_activityIndicatorView->hide();

    m_msgSendStateView = makeLabel(content, 12, kNameColor);
    m_msgSendStateView->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_msgSendStateView->hide();

    m_msgReadTimeLabel = makeLabel(content, 11, kReadTimeColor);
    m_msgReadTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_msgReadTimeLabel->hide();

    m_checkBoxImageView = new UIImageView(content);

    // Both calls need the views made above: the constraints tie the views to one another, and the
    // gestures go on the avatar and the bubble. The tap pairing, which installGestures() fills in,
    // was already made in the initialiser list.
    installInitialConstraints();
    installGestures();
}

// Defined here because TapPairing is complete only in this file, and deleting it through its
// owning pointer needs the full type.
WQBaseMessageCell::~WQBaseMessageCell() = default;

// Someone else's message in a group has the sender's name above the bubble. The name label starts
// at 5 and is 20 high, so it ends at 25 and a bubble starting at 26 just clears it. Other rows
// need no such room and start at 8.
int WQBaseMessageCell::bubbleTopInset(qint64 chatType, bool isMyMessage) {
    return chatType == 2 && !isMyMessage ? 26 : 8;
}

// Gives the views a first place before a message is known. The avatar, name and check box are laid
// out again at each bind, and the bubble by layoutBubbleBesideAvatar(). The resend button, spinner
// and send state hang on the bubble's left edge, and the read time on the send state, so they
// follow when the bubble is laid out anew.
void WQBaseMessageCell::installInitialConstraints() {
    makeConstraints(m_avatorView, [](ConstraintMaker& make) {
        make.size().equalTo(QSize(kAvatarSize, kAvatarSize));
        make.top().equalToSuperview().offset(kAvatarMargin);
        make.right().equalToSuperview().offset(-kAvatarMargin);
    });
    makeConstraints(m_nameLabel, [this](ConstraintMaker& make) {
        make.width().equalTo(kNameWidth);
        make.height().equalTo(kNameHeight);
        make.top().equalToSuperview().offset(5);
        make.left().equalTo(m_avatorView, ConstraintAttribute::Right).offset(12);
    });
    makeConstraints(m_messageBackgroudView, [this](ConstraintMaker& make) {
        make.width().equalTo(100);
        make.top().equalToSuperview().offset(8);
        make.right().equalTo(m_avatorView, ConstraintAttribute::Right).offset(-kBubbleAvatarGap);
        make.bottom().equalToSuperview().offset(-kBubbleBottomMargin);
    });
    makeConstraints(m_messageResendBtn, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(20, 20));
        make.right().equalTo(m_messageBackgroudView, ConstraintAttribute::Left).offset(-8);
        make.bottom().equalToSuperview().offset(-kBubbleBottomMargin);
    });
    makeConstraints(m_activityIndicatorView, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(17, 17));
        make.right().equalTo(m_messageBackgroudView, ConstraintAttribute::Left).offset(-8);
        make.bottom().equalToSuperview().offset(-kBubbleBottomMargin);
    });
    makeConstraints(m_msgSendStateView, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(25, 15));
        make.right().equalTo(m_messageBackgroudView, ConstraintAttribute::Left).offset(-5);
        make.bottom().equalTo(m_messageBackgroudView);
    });
    makeConstraints(m_msgReadTimeLabel, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(100, 15));
        make.bottom().equalTo(m_msgSendStateView, ConstraintAttribute::Top);
        make.right().equalTo(m_msgSendStateView);
    });
    makeConstraints(m_checkBoxImageView, [](ConstraintMaker& make) {
        make.size().equalTo(QSize(kCheckBoxSize, kCheckBoxSize));
        make.top().equalToSuperview().offset(16);
        // Shifted left by its own width, the box spans -24 to 0 and so lies outside the row until
        // multi-select mode brings it in.
        make.left().equalToSuperview().offset(-kCheckBoxSize);
    });
}

// Makes the button at the first call and keeps it for later messages. Code that only wants to hide
// it should test m_messageCancelBtn instead, since calling this would create the button.
RVButton* WQBaseMessageCell::messageCancelBtn() {
    if (!m_messageCancelBtn) {
        m_messageCancelBtn = new RVButton(contentView());
        m_messageCancelBtn->setImageNamed(QStringLiteral("icon_message_cell_cancel"));
        m_messageCancelBtn->setAccessibleName(QStringLiteral("取消发送"));
        m_messageCancelBtn->hide();
        connect(m_messageCancelBtn, &RVButton::clicked, this, [this] { didClickCancelBtn(); });
        makeConstraints(m_messageCancelBtn, [this](ConstraintMaker& make) {
            make.size().equalTo(QSize(28, 28));
            // The button takes the resend button's place. The two do not compete for it: resend
            // shows for a failed message, cancel only for one queued or being sent.
            make.center().equalTo(m_messageResendBtn);
        });
    }
    return m_messageCancelBtn;
}

// Runs once per cell. The handlers capture the cell, not a message, and read the members when they
// fire, so they serve whichever message is bound at that moment.
void WQBaseMessageCell::installGestures() {
    auto* avatarTap = new UITapGestureRecognizer([this](UIGestureRecognizer*) {
        report([this](WQChatMessageCellDelegate* d) {
            d->messageCellDidClickAvatorView(m_isMyMessage, m_chatType, m_message);
        });
    });
    addGestureRecognizer(m_avatorView, avatarTap);
    auto* avatarPress = new UILongPressGestureRecognizer([this](UIGestureRecognizer* g) {
        // A long press passes through several states; reporting only its beginning gives the
        // delegate one call per press.
        if (g->state() == UIGestureRecognizer::State::Began) {
            report([this](WQChatMessageCellDelegate* d) {
                d->messageCellDidLongPressAvatorView(m_message, m_chatType);
            });
        }
    });
    addGestureRecognizer(m_avatorView, avatarPress);

    auto* singleTap = new UITapGestureRecognizer([this](UIGestureRecognizer*) {
        report([this](WQChatMessageCellDelegate* d) { d->messageCellDidSingleTap(m_message, this); });
    });
    singleTap->setCancelsTouchesInView(false);
    auto* doubleTap = new UITapGestureRecognizer([this](UIGestureRecognizer*) {
        report([this](WQChatMessageCellDelegate* d) { d->messageCellDidDoubleTap(m_message, false); });
    });
    doubleTap->setNumberOfTapsRequired(2);
    // The pairing compares recognisers by address, so both must be stored before it can let the
    // two taps recognise together. The recognisers get a plain pointer to it; the cell stays its
    // owner.
    m_tapPairing->singleTap = singleTap;
    m_tapPairing->doubleTap = doubleTap;
    singleTap->setDelegate(m_tapPairing.get());
    doubleTap->setDelegate(m_tapPairing.get());
    addGestureRecognizer(m_messageBackgroudView, singleTap);
    addGestureRecognizer(m_messageBackgroudView, doubleTap);

    auto* bubblePress = new UILongPressGestureRecognizer([this](UIGestureRecognizer* g) {
        switch (g->state()) {
        case UIGestureRecognizer::State::Began:
            // The highlight lasts as long as the press. It is taken off on Cancelled as well as
            // Ended, or an interrupted press would leave the bubble highlighted.
            m_messageBackgroudView->setHighlighted(true);
            report([this](WQChatMessageCellDelegate* d) {
                d->messageCellDidLongPress(this, m_msgIndexPath, QRectF(m_messageBackgroudView->geometry()));
            });
            break;
        case UIGestureRecognizer::State::Ended:
        case UIGestureRecognizer::State::Cancelled:
            m_messageBackgroudView->setHighlighted(false);
            break;
        default:
            break;
        }
    });
    addGestureRecognizer(m_messageBackgroudView, bubblePress);

    // Assistive tools get the same actions as a tap on the avatar or the bubble, so a change to
    // either tap handler belongs here too.
    UIAccessibility::setRole(m_avatorView, QAccessible::Button, [this] {
        report([this](WQChatMessageCellDelegate* d) {
            d->messageCellDidClickAvatorView(m_isMyMessage, m_chatType, m_message);
        });
    });
    UIAccessibility::setRole(m_messageBackgroudView, QAccessible::Button, [this] {
        report([this](WQChatMessageCellDelegate* d) { d->messageCellDidSingleTap(m_message, this); });
    });
    // The row reads sender, text and time; the bubble's tap and menu are the row's.
    UIAccessibility::setRowControl(this, m_messageBackgroudView);
}

// The one way out to the delegate. A cell that has no delegate, or has not been bound yet, drops
// the event, so the calls passed in can use the delegate and m_message without testing them.
void WQBaseMessageCell::report(const std::function<void(WQChatMessageCellDelegate*)>& call) const {
    if (m_gestureDelegate && m_message) {
        call(m_gestureDelegate);
    }
}

void WQBaseMessageCell::didClickResendBtn() {
    report([this](WQChatMessageCellDelegate* d) { d->messageCellDidClickResendBtn(m_message); });
}

void WQBaseMessageCell::didClickCancelBtn() {
    report([this](WQChatMessageCellDelegate* d) { d->messageCellDidClicCancelBtn(m_message); });
}

void WQBaseMessageCell::prepareForReuse() {
    UITableViewCell::prepareForReuse();
    // The load is cancelled before the picture is cleared, so that a picture still on its way for
    // the old message does not turn up in the row's next one.
    m_avatorView->cancelCurrentImageLoad();
    m_avatorView->setImage({});
    // configAvatarAndName() leaves the label alone for the user's own messages, yet the label is
    // visible in group chats. Without this clearing, a reused row would show the previous sender's
    // name beside the user's own message.
    m_nameLabel->clear();
}

// A null message changes nothing: the row stays bound to the one it had. Otherwise the members are
// set first because every step below reads them. The accessibility step comes last because it
// takes the sender from the name label, which configAvatarAndName() fills.
void WQBaseMessageCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                               qint64 chatType, bool isEditing) {
    if (!message) {
        return;
    }
    m_chatType = chatType;
    m_message = message;
    m_isEditing = isEditing;
    m_isMyMessage = message->isMyMsg;
    m_msgIndexPath = msgIndexPath;

    // In multi-select mode no bubble gesture fires: the table's row selection takes the touch.
    contentView()->setAttribute(Qt::WA_TransparentForMouseEvents, isEditing);

    configBubbleImage();
    configAvatarAndName();
    layoutNameAndAvatar();
    layoutCheckBox();
    configBaseMessageSendState();
    updateAccessibility();
}

// The base row has no progress to show, so both values are dropped.
void WQBaseMessageCell::setProgress(double progress, bool animated) {
    (void)progress, (void)animated;
}

void WQBaseMessageCell::configBubbleImage() {
    const auto names = WQBubbleImages::namesForMessage(m_message->msgType, m_isMyMessage);
    if (!names) {
        return; // media bubbles draw their own frame
    }
    // Each picture goes with the insets looked up under its own name, so the normal and the
    // highlighted bubble can stretch differently.
    m_messageBackgroudView->setImage(ImageAssets::image(names->normal),
                                     WQBubbleImages::capInsets(names->normal));
    m_messageBackgroudView->setHighlightedImage(ImageAssets::image(names->highlighted),
                                                WQBubbleImages::capInsets(names->highlighted));
}

// The user's own messages show the account's avatar, or the phone picture in chat type 3, and
// return before the name is touched. For others the chat type decides: the partner's avatar in
// type 1, the sender's avatar and name in type 2, the computer picture in type 3. A missing
// account or contact gives an empty URL along with the placeholder.
void WQBaseMessageCell::configAvatarAndName() {
    const QImage placeholder = ImageAssets::image(kAvatarPlaceholder);
    if (m_isMyMessage) {
        if (m_chatType == 3) {
            m_avatorView->setImage(ImageAssets::image(kMyPhoneAvatar));
        } else {
            const auto account = RVSignedInAccount::current();
            m_avatorView->setImageWithURL(QUrl(account ? account->avatarUrl : QString()), placeholder);
        }
        return;
    }
    switch (m_chatType) {
    case 1: {
        const auto user = RVChatCache::shared().chatUserCacheWithMessage(*m_message, m_chatType);
        m_avatorView->setImageWithURL(QUrl(user ? user->avatarUrl : QString()), placeholder);
        // With the name empty, updateAccessibility() speaks of the sender as 对方 and of the avatar
        // as plain 头像.
        m_nameLabel->setText(QString());
        break;
    }
    case 2:
        // A message whose sender id is the chat's own id comes from the group itself, so it gets
        // the group's picture and name and no contact is looked up.
        if (m_message->chatId == m_message->fromId) {
            m_avatorView->setImage(ImageAssets::image(kGroupAvatar));
            m_nameLabel->setText(kGroupName);
        } else {
            // Each sender of a group has a name and avatar of their own.
            const auto sender = RVChatCache::shared().chatUserCacheWithMessage(*m_message, m_chatType);
            m_avatorView->setImageWithURL(QUrl(sender ? sender->avatarUrl : QString()), placeholder);
            m_nameLabel->setText(sender ? WQNameUtility::selectCompanyListNameShow(sender.get()) : QString());
        }
        break;
    case 3:
        m_avatorView->setImage(ImageAssets::image(kMyComputerAvatar));
        break;
    default:
        break;
    }
}

// Remade at each bind because a reused row may change sides: the user's own avatar sits at the
// right edge, others' at the left. The name lies on the avatar's inner side, 12 away, and outside
// group chats it is hidden with a height of 0.
void WQBaseMessageCell::layoutNameAndAvatar() {
    const bool group = m_chatType == 2;
    m_nameLabel->setVisible(group);
    remakeConstraints(m_nameLabel, [this, group](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(5);
        make.width().equalTo(kNameWidth);
        make.height().equalTo(group ? kNameHeight : 0);
        if (group && m_isMyMessage) {
            make.right().equalTo(m_avatorView, ConstraintAttribute::Left).offset(-12);
        } else {
            make.left().equalTo(m_avatorView, ConstraintAttribute::Right).offset(12);
        }
    });
    remakeConstraints(m_avatorView, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(kAvatarSize, kAvatarSize));
        make.top().equalToSuperview().offset(kAvatarMargin);
        if (m_isMyMessage) {
            make.right().equalToSuperview().offset(-kAvatarMargin);
        } else {
            // Only avatars on the left move in multi-select mode, since that is where the check
            // box comes in; the user's own stay at the right edge.
            make.left().equalToSuperview().offset(m_isEditing ? kEditingAvatarLeft : kAvatarMargin);
        }
    });
    m_nameLabel->setAlignment((group && m_isMyMessage ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

// In multi-select mode the box spans 8 to 32 from the row's left edge; otherwise it is put back
// outside. Its picture is renewed only when it can be seen.
void WQBaseMessageCell::layoutCheckBox() {
    if (m_isEditing) {
        configEditSelectViewState(m_message->isSelectedWhenEditing);
    }
    remakeConstraints(m_checkBoxImageView, [this](ConstraintMaker& make) {
        make.size().equalTo(QSize(kCheckBoxSize, kCheckBoxSize));
        make.top().equalToSuperview().offset(16);
        make.left().equalToSuperview().offset(m_isEditing ? 8 : -kCheckBoxSize);
    });
}

// The argument is ignored and the state is read from the message, so a caller must change
// isSelectedWhenEditing before calling this. A message that cannot be selected shows the disabled
// picture even if it is marked as selected.
void WQBaseMessageCell::configEditSelectViewState(bool selected) {
    (void)selected;
    if (!m_message) {
        return;
    }
    QString name;
    if (!m_message->isEnableSelected()) {
        name = QStringLiteral("icon_common_roundselect_unableSelect_unselect");
    } else if (m_message->isSelectedWhenEditing) {
        name = QStringLiteral("icon_common_roundselect_selected");
    } else {
        name = QStringLiteral("icon_common_roundselect_normal");
    }
    m_checkBoxImageView->setImage(ImageAssets::image(name));
}

// Turns the message's status into marks beside the bubble. Others' messages carry none, so their
// rows switch everything off and return. As an example, the user's own file while queued shows the
// spinner and the cancel button; if it then fails, both go and the resend button appears.
void WQBaseMessageCell::configBaseMessageSendState() {
    const auto hideLabels = [this] {
        m_msgSendStateView->hide();
        m_msgReadTimeLabel->hide();
    };
    const auto stopSpinner = [this] {
        m_activityIndicatorView->stopAnimating();
        m_activityIndicatorView->hide();
    };
    // Only a video or file row makes the cancel button; the others hide it when it exists.
    const auto hideCancel = [this] {
        if (m_messageCancelBtn) {
            m_messageCancelBtn->hide();
        }
    };
    // The focus on the mark stays with its message, which says by its name what became of it
    // (hidden with the focus, the mark would throw it on to the next control).
    const auto hideResend = [this] {
        if (m_messageResendBtn->hasFocus()) {
            // The row's name is renewed before the focus moves, so the focus arrives on a row that
            // already tells the new send state. Only then is the button hidden.
            updateAccessibility();
            UIKeyboardNavigation::shared().focus({this, -1});
        }
        m_messageResendBtn->hide();
    };
    hideLabels();
    if (!m_isMyMessage) {
        hideResend();
        stopSpinner();
        hideCancel();
        return;
    }
    const bool video = m_message->msgType == RVMessageKind::ShortVideo;
    const bool file = m_message->msgType == RVMessageKind::File;
    switch (RVMessageStatus(m_message->status)) {
    case RVMessageStatus::Failed:
        m_messageResendBtn->show();
        stopSpinner();
        hideCancel();
        break;
    case RVMessageStatus::Sending:
    case RVMessageStatus::Queued:
        hideResend();
        // A video shows its own progress instead of the spinner.
        if (!video && !m_activityIndicatorView->isAnimating()) {
            // Reached only when the spinner is at rest, so binding the same message again does not
            // restart its turn.
            m_activityIndicatorView->show();
            m_activityIndicatorView->startAnimating();
        }
        // A queued video or file can be cancelled. Once it is being sent, a video no longer can,
        // while a file still can until its fileurl is filled in.
        if (video || file) {
            // A file may be stopped while it goes up too: it takes as long as its size.
            const bool cancellable =
                m_message->status == RVMessageStatus::Queued || (file && m_message->fileurl.isEmpty());
            messageCancelBtn()->setVisible(cancellable);
            if (cancellable) {
                // Raised above its siblings in the content view, so that none of them covers it or
                // takes its clicks.
                m_messageCancelBtn->raise();
            }
        }
        break;
    default:
        hideResend();
        stopSpinner();
        hideCancel();
        break;
    }
}

// Builds the row's spoken name from sender, bubble text, time and, for the user's own messages,
// send state. A failed message of the user's reading 你好 gives 我, 你好, the time and 发送失败, and its
// avatar is called 我的头像. A message without a time leaves that part out. Run it again after a
// change to the status, the sender's name or the bubble's name, since the parts are collected here
// and not followed later.
void WQBaseMessageCell::updateAccessibility() {
    const QString sender = m_isMyMessage ? QStringLiteral("我") : m_nameLabel->text();
    m_avatorView->setAccessibleName(sender.isEmpty() ? QStringLiteral("头像")
                                                     : sender + QStringLiteral("的头像"));
    // The general word is set only while the bubble has no name. A name given for an earlier
    // message stays through reuse, so a row type that names its bubble must do so for each
    // message.
    if (m_messageBackgroudView->accessibleName().isEmpty()) {
        m_messageBackgroudView->setAccessibleName(QStringLiteral("消息"));
    }
    QStringList said;
    said << (sender.isEmpty() ? QStringLiteral("对方") : sender) << m_messageBackgroudView->accessibleName();
    if (m_message && m_message->msgTime > 0) {
        said << RVDateHelper::cellDisplayTime(QString::number(m_message->msgTime));
    }
    if (m_message && m_isMyMessage) {
        switch (RVMessageStatus(m_message->status)) {
        case RVMessageStatus::Failed:
            said << QStringLiteral("发送失败");
            break;
        case RVMessageStatus::Sending:
        case RVMessageStatus::Queued:
            said << QStringLiteral("发送中");
            break;
        default:
            break;
        }
    }
    // Joined only when a reader asks: the bubble's name may hold a long text, which binding the
    // row would otherwise copy on the window's thread.
    UIAccessibility::setNameParts(this, said, kSpokenSeparator);
}

// Success adds 已发送 to the parts already there. Failure adds nothing, because updateAccessibility()
// puts 发送失败 in the name of a failed message. The next updateAccessibility() builds the parts
// afresh and drops the addition.
void WQBaseMessageCell::announceResendOutcome(bool sent) {
    // The name keeps the news until the row is shown again: it is what a reader on the row hears.
    if (sent) {
        UIAccessibility::setNameParts(this, UIAccessibility::nameParts(this) << QStringLiteral("已发送"),
                                      kSpokenSeparator);
    }
    UIAccessibility::postAlert(this);
}

// The row's name contains the bubble's, so it is built again whenever the bubble's changes.
void WQBaseMessageCell::setBubbleAccessibleName(const QString& name) {
    m_messageBackgroudView->setAccessibleName(name);
    updateAccessibility();
}

// Shares m_highlightColor with configCellPositionHighLighted(): the later call wins, and either
// one with false clears the colour whichever of them set it. This one is a half-transparent white,
// the other an opaque yellow.
void WQBaseMessageCell::configCellHighLighted(bool highlighted) {
    m_highlightColor = highlighted ? QColor(255, 255, 255, 128) : QColor(Qt::transparent);
    update();
}

void WQBaseMessageCell::configCellPositionHighLighted(bool highlighted) {
    m_highlightColor = highlighted ? QColor(0xF6, 0xE5, 0xA0) : QColor(Qt::transparent);
    update();
}

void WQBaseMessageCell::paintEvent(QPaintEvent* event) {
    UITableViewCell::paintEvent(event);
    // Qt paints child widgets after their parent, so the colour lies behind the avatar and the
    // bubble and even an opaque one does not hide them.
    if (m_highlightColor.alpha() > 0) {
        QPainter painter(this);
        painter.fillRect(rect(), m_highlightColor);
    }
}

// The picture should be a child of the bubble. It keeps 2 from the bubble's edges, but 8 on the
// side facing the avatar, and those 2 and 8 are the 10 added to the width. A picture 120 wide gets
// a bubble of 130; in the user's own it spans 2 to 122, in others' 8 to 128.
void WQBaseMessageCell::layoutPictureBubble(QWidget* picture, int pictureWidth) {
    const bool mine = isMyMessage();
    remakeConstraints(picture, [mine](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(2);
        make.bottom().equalToSuperview().offset(-2);
        make.left().equalToSuperview().offset(mine ? 2 : 8);
        make.right().equalToSuperview().offset(mine ? -8 : -2);
    });
    layoutBubbleBesideAvatar(pictureWidth + 10);
}

// Needs a bound message, as the side and the top inset depend on it. The bubble is tied to the
// avatar, so it moves along when multi-select mode shifts the avatar. Top and bottom are both
// fixed to the row, so the bubble's height follows from the row's: a row must be as high as its
// content plus the top inset and the bottom margin.
void WQBaseMessageCell::layoutBubbleBesideAvatar(int width) {
    const int top = bubbleTopInset(chatType(), isMyMessage());
    remakeConstraints(messageBackgroudView(), [this, top, width](ConstraintMaker& make) {
        make.width().equalTo(width);
        make.top().equalToSuperview().offset(top);
        make.bottom().equalToSuperview().offset(-kBubbleBottomMargin);
        if (isMyMessage()) {
            make.right().equalTo(avatorView(), ConstraintAttribute::Left).offset(-kBubbleAvatarGap);
        } else {
            make.left().equalTo(avatorView(), ConstraintAttribute::Right).offset(kBubbleAvatarGap);
        }
    });
}
