#include "RVChatListCell.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "RVDateHelper.h"
#include "RVMessageKind.h"
#include "UIAccessibility.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"
#include "WQBubbleButton.h"
#include "WQMessageDisplayText.h"

#include <QLabel>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace {

constexpr int kAvatarLeft = 15;
constexpr int kAvatarSize = 48;
constexpr int kAvatarRight = kAvatarLeft + kAvatarSize;
constexpr double kBadgeHeight = 18;

// The start of a text that a line of the width shows, elided at its end. Eliding lays the whole
// text out, and a message may be 200,000 characters: only as many as could ever fit (no glyph is
// narrower than a point) are laid out, cut between graphemes.
QString elidedLine(const QFontMetrics& metrics, const QString& text, int width) {
    const qsizetype kept = std::max(64, width);
    if (text.size() <= kept) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(kept);
    const qsizetype cut = graphemes.isAtBoundary() ? kept : graphemes.toPreviousBoundary();
    const QString start = text.left(cut);
    const QString shown = metrics.elidedText(start, Qt::ElideRight, width);
    return shown == start ? start + QChar(0x2026) : shown;
}

} // namespace

RVChatListCell::RVChatListCell(UITableViewCellStyle style, const QString& reuseIdentifier, QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setupViews();
}

void RVChatListCell::setupViews() {
    m_avatarView = new UIImageView(contentView());
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_avatarView->setImageKind(ImageKind::Icon); // avatars and notice group icons
    m_avatarView->setCornerRadius(6);
    m_nameLabel = new QLabel(contentView());
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(17));
    setLabelColor(m_nameLabel, UIColorXXKit::textBlackColor());
    m_dateLabel = new QLabel(contentView());
    m_dateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_dateLabel->setFont(UIFontCustomFont::systemFontOfSize(11));
    setLabelColor(m_dateLabel, UIColorXXKit::textLightGrayColor());
    m_contentLabel = new QLabel(contentView());
    m_contentLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
    setLabelColor(m_contentLabel, UIColorXXKit::textLightGrayColor());
    // A draft shows as rich text, which makes a label keep a tap that hits no link; the text has
    // none, so the tap goes on to the row.
    m_contentLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    m_contentLabel->setGeometry(75, 30, DeviceProfile::current().screenWidth - 120, 18);
}

UIImageView* RVChatListCell::sendStateView() {
    if (!m_sendStateView) {
        m_sendStateView = new UIImageView(contentView());
        // The row's name says what the icon shows.
        UIAccessibility::setRole(m_sendStateView, QAccessible::StaticText);
        m_sendStateView->hide();
    }
    return m_sendStateView;
}

QWidget* RVChatListCell::redPointView() {
    if (!m_redPointView) {
        m_redPointView = new QWidget(contentView());
        UIView::setBackgroundColor(m_redPointView, UIColorXXKit::redPointColor());
        m_redPointView->setMask(QRegion(0, 0, 10, 10, QRegion::Ellipse));
        // The row's name says what the dot shows.
        UIAccessibility::setRole(m_redPointView, QAccessible::StaticText);
        m_redPointView->setAccessibleName(QStringLiteral("未读"));
        m_redPointView->hide();
    }
    return m_redPointView;
}

WQBubbleButton* RVChatListCell::bombButton() {
    if (!m_bombButton) {
        m_bombButton = new WQBubbleButton(QPointF(DeviceProfile::current().screenWidth - 29, 48),
                                          kBadgeHeight, 0, {}, contentView());
        m_bombButton->switchBubbleBlueColor(false);
    }
    return m_bombButton;
}

void RVChatListCell::configForChatItem(const RVChatListItem& item) {
    configBgColorForItem(item);
    configAvatorAndNameForItem(item);
    configContentAndDateForItem(item);
    configSendStateForItem(item);
    configUnReadCountForItem(item);
    layoutContentView();
}

void RVChatListCell::configBgColorForItem(const RVChatListItem& item) {
    setBackgroundColor(item.sort ? UIColorXXKit::colorWithHexString(QStringLiteral("F6F6F6"))
                                 : QColor(Qt::white));
    // The grey says it to the eye; a screen reader hears it with the row.
    setAccessibleDescription(item.sort ? QStringLiteral("已置顶") : QString());
}

void RVChatListCell::configAvatorAndNameForItem(const RVChatListItem& item) {
    QString placeholder;
    if (item.categoryType == 1) {
        m_nameLabel->setText(item.nickname);
        placeholder = QStringLiteral("icon_avatar_notice");
    } else {
        m_nameLabel->setText(item.community.isEmpty()
                                 ? item.nickname
                                 : QStringLiteral("%1(%2)").arg(item.nickname, item.community));
        placeholder = QStringLiteral("icon_avatar_default");
    }
    const QImage placeholderImage = ImageAssets::image(placeholder);
    const QUrl url(item.avatarUrl);
    m_avatarView->cancelCurrentImageLoad();
    m_avatarView->setImage(placeholderImage);
    if (url.isValid() && !url.scheme().isEmpty()) {
        m_avatarView->setImageWithURL(url, placeholderImage);
    }
}

void RVChatListCell::configContentAndDateForItem(const RVChatListItem& item) {
    m_isDraft = item.remindState == 1;
    // A conversation's row keeps a text's content as it was stored, faces and mentions as segments
    // (rows of every earlier version too): the line shows its words.
    const QString content =
        item.categoryType == 1 ? item.content : WQMessageDisplayText::displayText(item.content);
    m_contentText = m_isDraft ? kDraftPrefix + content : content;
    m_dateLabel->setText(RVDateHelper::cellDisplayTime(QString::number(item.lastMsgTime)));
}

void RVChatListCell::configSendStateForItem(const RVChatListItem& item) {
    UIImageView* icon = sendStateView();
    if (item.msgStatus == RVMessageStatus::Failed) {
        icon->setImage(ImageAssets::image(QStringLiteral("icon_chatlist_message_status_fail")));
        icon->setAccessibleName(QStringLiteral("发送失败"));
        icon->show();
        m_contentLeading = 36;
    } else if (item.msgStatus == RVMessageStatus::Sending || item.msgStatus == RVMessageStatus::Queued) {
        icon->setImage(ImageAssets::image(QStringLiteral("icon_chatlist_message_status_sending")));
        icon->setAccessibleName(QStringLiteral("发送中"));
        icon->show();
        m_contentLeading = 36;
    } else {
        icon->hide();
        icon->setAccessibleName({});
        m_contentLeading = 12;
    }
    // A row that is only marked unread keeps the full width.
    m_contentTrailing = item.unReadCount != 0 ? 45 : 15;
}

void RVChatListCell::configUnReadCountForItem(const RVChatListItem& item) {
    if (item.categoryType == 1) {
        bombButton()->setBagdeNumber(0);
        redPointView()->setVisible(item.unReadCount != 0 || item.markUnRead);
        return;
    }
    redPointView()->hide();
    bombButton()->setBagdeNumber(item.unReadCount == 0 && item.markUnRead ? 1 : item.unReadCount);
}

void RVChatListCell::showContent() {
    const int width = m_contentLabel->width();
    const QFontMetrics metrics(m_contentLabel->font());
    if (!m_isDraft) {
        m_contentLabel->setTextFormat(Qt::PlainText);
        m_contentLabel->setText(elidedLine(metrics, m_contentText, width));
        return;
    }
    const QString body = m_contentText.mid(kDraftPrefix.size());
    const int bodyWidth = std::max(0, width - metrics.horizontalAdvance(kDraftPrefix));
    QString html =
        QStringLiteral("<span style=\"color:%1\">%2</span>")
            .arg(UIColorXXKit::textRedColor().name(), kDraftPrefix.toHtmlEscaped().replace(' ', "&nbsp;"));
    if (!body.isEmpty()) {
        html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(UIColorXXKit::textDarkGrayColor().name(),
                         elidedLine(metrics, body, bodyWidth).toHtmlEscaped());
    }
    m_contentLabel->setTextFormat(Qt::RichText);
    m_contentLabel->setText(html);
}

void RVChatListCell::layoutContentView() {
    UITableViewCell::layoutContentView();
    const int width = contentView()->width();
    const int height = contentView()->height();
    m_avatarView->setGeometry(kAvatarLeft, (height - kAvatarSize) / 2, kAvatarSize, kAvatarSize);
    const int dateWidth = m_dateLabel->sizeHint().width();
    const int nameLeft = kAvatarRight + 12;
    const int nameHeight = m_nameLabel->sizeHint().height();
    const int dateLeft = width - 15 - dateWidth;
    m_nameLabel->setGeometry(nameLeft, 13,
                             std::max(0, std::min(m_nameLabel->sizeHint().width(), dateLeft - 2 - nameLeft)),
                             nameHeight);
    const int nameCentre = 13 + nameHeight / 2;
    const int dateHeight = m_dateLabel->sizeHint().height();
    m_dateLabel->setGeometry(dateLeft, nameCentre - dateHeight / 2, dateWidth, dateHeight);
    const int contentLeft = kAvatarRight + m_contentLeading;
    m_contentLabel->setGeometry(contentLeft, height - 13 - 18,
                                std::max(0, width - m_contentTrailing - contentLeft), 18);
    showContent();
    if (m_sendStateView) {
        m_sendStateView->setGeometry(kAvatarRight + 12, height - 15 - 15, 15, 15);
    }
    if (m_redPointView) {
        const int contentCentre = m_contentLabel->geometry().center().y();
        m_redPointView->setGeometry(width - 15 - 10, contentCentre - 5, 10, 10);
    }
    if (m_bombButton) {
        // Placed by its centre: 29 in from the right, 48 down.
        m_bombButton->move(width - 29 - WQBubbleButton::kSize / 2, 48 - WQBubbleButton::kSize / 2);
    }
}
