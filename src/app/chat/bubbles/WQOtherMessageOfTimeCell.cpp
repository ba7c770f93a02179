#include "WQOtherMessageOfTimeCell.h"

#include "Clock.h"
#include "ConstraintMaker.h"
#include "ImageUtilities.h"
#include "RVMessageItem.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "WidgetColors.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int kPillHeight = 20;
constexpr int kPillPadding = 8;

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

WQOtherMessageOfTimeCell::WQOtherMessageOfTimeCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                                   QWidget* parent)
    : WQOtherBaseMessageCell(style, reuseIdentifier, parent) {
    m_timeBackgroundView = new UIImageView(contentView());
    m_timeBackgroundView->setImage(image_utilities::imageWithColor(QColor(255, 255, 255, 128)));
    m_timeBackgroundView->setCornerRadius(10);
    m_timeLabel = makeLabel(m_timeBackgroundView, 12, UIColorXXKit::textLightGrayColor());
    m_timeLabel->setAlignment(Qt::AlignCenter);
    makeConstraints(m_timeBackgroundView, [](ConstraintMaker& make) {
        make.centerX().equalToSuperview();
        make.centerY().equalToSuperview().offset(5);
        make.height().equalTo(kPillHeight);
        make.width().equalTo(kPillPadding * 2);
    });
    makeConstraints(m_timeLabel, [](ConstraintMaker& make) {
        make.top().bottom().equalToSuperview();
        make.left().equalToSuperview().offset(kPillPadding);
        make.right().equalToSuperview().offset(-kPillPadding);
    });
}

QString WQOtherMessageOfTimeCell::timeText(const QDateTime& date, const QDateTime& now) {
    const QDateTime local = date.toLocalTime();
    if (local.date() == now.toLocalTime().date()) {
        return QStringLiteral("今天 ") + local.toString(QStringLiteral("HH:mm"));
    }
    return local.toString(QStringLiteral("MM-dd HH:mm"));
}

void WQOtherMessageOfTimeCell::configOtherMessage(const Message& message, qint64 chatType, bool isEditing,
                                                  bool isChatSkinEnable) {
    WQOtherBaseMessageCell::configOtherMessage(message, chatType, isEditing, isChatSkinEnable);
    m_timeBackgroundView->setImage(image_utilities::imageWithColor(
        isChatSkinEnable ? QColor(255, 255, 255, 128) : QColor(Qt::transparent)));
    setTextColor(m_timeLabel, isChatSkinEnable ? QColor(Qt::black) : UIColorXXKit::textLightGrayColor());
    m_timeLabel->setText(message ? timeText(message->date, Clock::now()) : QString());
    m_timeLabel->setAccessibleName(m_timeLabel->text());
    setAccessibleName(m_timeLabel->text());
    // The pill grows with its text up to its widest.
    const int textWidth = m_timeLabel->sizeHint().width();
    updateConstraints(m_timeBackgroundView, [textWidth](ConstraintMaker& make) {
        make.width().equalTo(std::min(textWidth + kPillPadding * 2, kMaxPillWidth));
    });
}
