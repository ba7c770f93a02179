#include "WQOtherMessageOfRedPacketCell.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "WidgetColors.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int kIconLeft = 15;
constexpr int kIconGap = 5;
constexpr int kTitleRight = 8;
constexpr int kTitleVertical = 5;
constexpr int kMinHeight = 20;

} // namespace

WQOtherMessageOfRedPacketCell::WQOtherMessageOfRedPacketCell(UITableViewCellStyle style,
                                                             const QString& reuseIdentifier, QWidget* parent)
    : WQOtherBaseMessageCell(style, reuseIdentifier, parent) {
    m_messageContentView = new UIImageView(contentView());
    m_messageContentView->setImage(image_utilities::imageWithColor(QColor(255, 255, 255, 128)));
    m_messageContentView->setCornerRadius(10);
    m_redPacketIconView = new UIImageView(
        ImageAssets::image(QStringLiteral("icon_message_cell_redPacket_logo")), m_messageContentView);
    m_titleLabel = makeLabel(m_messageContentView, 14, Qt::black);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);

    m_messageContentView->setAccessibleName(QStringLiteral("通知"));
    layoutNotice();
}

QString WQOtherMessageOfRedPacketCell::recallText(const RVMessageItem& message) {
    const auto account = RVSignedInAccount::current();
    const qint64 uid = account ? qint64(qint32(account->uid)) : 0;
    return message.fromId == uid && account ? QStringLiteral("你撤回了一条消息")
                                            : QStringLiteral("对方撤回了一条消息");
}

void WQOtherMessageOfRedPacketCell::configOtherMessage(const Message& message, qint64 chatType,
                                                       bool isEditing, bool isChatSkinEnable) {
    WQOtherBaseMessageCell::configOtherMessage(message, chatType, isEditing, isChatSkinEnable);
    m_messageContentView->setImage(image_utilities::imageWithColor(
        isChatSkinEnable ? QColor(255, 255, 255, 128) : QColor(Qt::transparent)));
    setLabelLook(m_titleLabel, 14, isChatSkinEnable ? QColor(Qt::black) : QColor(Qt::white));
    contentView()->setAttribute(Qt::WA_TransparentForMouseEvents, isEditing);
    if (message && message->msgType == RVMessageKind::RevokeNote) {
        m_redPacketIconView->hide();
        setLabelLook(m_titleLabel, 12, UIColorXXKit::textLightGrayColor());
        m_titleLabel->setText(recallText(*message));
    }
    m_messageContentView->setAccessibleName(m_titleLabel->text().isEmpty() ? QStringLiteral("通知")
                                                                           : m_titleLabel->text());
    setAccessibleName(m_messageContentView->accessibleName());
    layoutNotice();
}

void WQOtherMessageOfRedPacketCell::layoutNotice() {
    // The icon keeps its place even while hidden, as the notice has always been laid out.
    const QSize icon =
        m_redPacketIconView->image().isNull()
            ? QSize()
            : (QSizeF(m_redPacketIconView->image().size()) / m_redPacketIconView->image().devicePixelRatio())
                  .toSize();
    const int textLeft = kIconLeft + icon.width() + kIconGap;
    const int maxWidth = DeviceProfile::current().screenWidth - 30;
    const int maxTextWidth = std::max(0, maxWidth - textLeft - kTitleRight);
    const QFontMetrics metrics(m_titleLabel->font());
    const QRect text = metrics.boundingRect(QRect(0, 0, maxTextWidth, 10000),
                                            Qt::TextWrapAnywhere | Qt::AlignCenter, m_titleLabel->text());
    const int width = std::min(textLeft + text.width() + kTitleRight, maxWidth);
    const int height = std::max(text.height() + kTitleVertical * 2, kMinHeight);
    remakeConstraints(m_messageContentView, [width, height](ConstraintMaker& make) {
        make.center().equalToSuperview();
        make.size().equalTo(QSize(width, height));
    });
    remakeConstraints(m_redPacketIconView, [icon](ConstraintMaker& make) {
        make.left().equalToSuperview().offset(kIconLeft);
        make.centerY().equalToSuperview();
        make.size().equalTo(icon);
    });
    remakeConstraints(m_titleLabel, [this](ConstraintMaker& make) {
        make.top().equalToSuperview().offset(kTitleVertical);
        make.bottom().equalToSuperview().offset(-kTitleVertical);
        make.left().equalTo(m_redPacketIconView, ConstraintAttribute::Right).offset(kIconGap);
        make.right().equalToSuperview().offset(-kTitleRight);
    });
}
