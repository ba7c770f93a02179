/*
 * Builds a badge whose content is fixed at construction by its type: avatar, text and arrow for a
 * message from a user, or a count and arrow for new messages. The constructor sets the geometry
 * and backgrounds, runs one of the create methods, and takes the accessible name from the label
 * that method made. Positions are computed once from the frame, not on a later resize.
 */
#include "WQATRemindView.h"

#include "ImageAssets.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIPanGestureRecognizer.h"
#include "UIView.h"

#include <QLabel>

namespace {
const QColor kAvatarTextColor(255, 131, 67);
constexpr double kArrowWidth = 8.5;
constexpr int kArrowHeight = 8;
} // namespace

WQATRemindView::WQATRemindView(const QRect& frame, quint64 type, const RVContactItem& user, int num,
                               QWidget* parent)
    : RVButton(parent) {
    // The geometry must come first: the create methods read width() to place the label and the
    // arrow.
    setGeometry(frame);
    setBackgroundImage(ImageAssets::image(QStringLiteral("icon_chat_remind_at_normal")));
    setBackgroundImage(ImageAssets::image(QStringLiteral("icon_chat_remind_at_high")), State::Highlighted);
    switch (type) {
    case AtMe:
        createATView(user);
        break;
    case AllMembers:
        createApplyView(user, QStringLiteral("全体成员"));
        break;
    case ReplyToMe:
        createApplyView(user, QStringLiteral("回复了我"));
        break;
    // Every type outside the three named kinds, 0 included, shows the count; num is used only here
    // and user only in the other cases.
    default:
        createScrollTopView(num);
        break;
    }
    // Each branch above sets m_titleLabel, and a new branch must do so too.
    setAccessibleName(m_titleLabel->text());
    addGestureRecognizer(this, new UIPanGestureRecognizer([this](UIGestureRecognizer*) { didClickPan(); }));
}

void WQATRemindView::didClickPan() {}

void WQATRemindView::addAvatar(const RVContactItem& user) {
    m_avatarView = new UIImageView(this);
    m_avatarView->setGeometry(5, 5, 30, 30);
    UIView::setBackgroundColor(m_avatarView, Qt::white);
    // Half of the side of 30, which makes the avatar a circle.
    m_avatarView->setCornerRadius(15);
    // Presses on the avatar fall through to the button beneath, as they do for the label.
    m_avatarView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Without a URL the white disc stays as it is.
    if (!user.avatarUrl.isEmpty()) {
        m_avatarView->setImageWithURL(QUrl(user.avatarUrl));
    }
}

QLabel* WQATRemindView::addLabel(const QRect& frame, double fontSize, const QColor& color,
                                 const QString& text) {
    auto* label = new QLabel(text, this);
    label->setGeometry(frame);
    label->setFont(UIFontCustomFont::systemFontOfSize(fontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void WQATRemindView::createATView(const RVContactItem& user) {
    addAvatar(user);
    m_titleLabel = addLabel(QRect(40, 10, 35, 20), 14, kAvatarTextColor, QStringLiteral("@我"));
    m_arrowView = new UIImageView(ImageAssets::image(QStringLiteral("icon_chat_remind_at_jump")), this);
    m_arrowView->setGeometry(QRectF(width() - 15 - kArrowWidth, 16, kArrowWidth, kArrowHeight).toRect());
}

void WQATRemindView::createApplyView(const RVContactItem& user, const QString& title) {
    addAvatar(user);
    // The label's width follows the badge's: a badge 120 wide gives 120 - 23 - 35 = 62.
    m_titleLabel = addLabel(QRect(40, 10, width() - 23 - 35, 20), 14, kAvatarTextColor, title);
    m_arrowView = new UIImageView(ImageAssets::image(QStringLiteral("icon_chat_remind_at_jump")), this);
    m_arrowView->setGeometry(QRectF(width() - 15 - kArrowWidth, 16, kArrowWidth, kArrowHeight).toRect());
}

void WQATRemindView::createScrollTopView(int num) {
    // A count of 1500 is shown as 999. Counts from 100 up use the smaller font in the same label
    // of 80.
    const int count = std::min(num, kMaxCount);
    m_titleLabel = addLabel(QRect(10, 10, 80, 20), count >= 100 ? 13 : 14, UIColorXXKit::textDarkGrayColor(),
                            QStringLiteral("%1条新消息").arg(count));
    m_titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_arrowView = new UIImageView(ImageAssets::image(QStringLiteral("icon_chat_remind_new_jump")), this);
    // Fixed rather than taken from the width: the label ends at 90 and the arrow starts 6.5 after
    // it.
    m_arrowView->setGeometry(QRectF(96.5, 16, kArrowWidth, kArrowHeight).toRect());
}
