/*
 * Shows one notice as a round picture with styled text beside it. The constructor makes the views
 * once, configList fills them for whichever row the cell is reused for, and resizeEvent places
 * them.
 */
#include "RVHomePageRollingCell.h"

#include "AttributedLabel.h"
#include "ImageUtilities.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

RVHomePageRollingCell::RVHomePageRollingCell(const QString& reuseIdentifier, QWidget* parent)
    : RollingNoticeCell(reuseIdentifier, parent) {
    m_avatarView = new UIImageView(contentView());
    m_avatarView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_avatarView->setCornerRadius(10);
    m_infoLabel = new AttributedLabel(contentView());
    m_infoLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_infoLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void RVHomePageRollingCell::configList(const RVHomePageRollingItem& item) {
    // The plain colour image stands in until the picture has loaded.
    m_avatarView->setImageWithURL(QUrl(item.headUrl),
                                  image_utilities::imageWithColor(UIColorXXKit::commonBackgroundColor()));
    m_infoLabel->setAttributedText(item.attributedText());
}

void RVHomePageRollingCell::resizeEvent(QResizeEvent* event) {
    RollingNoticeCell::resizeEvent(event);
    const int height = contentView()->height();
    // In a content view 24 high the picture is 20 x 20, which the corner radius of 10 makes a
    // circle.
    m_avatarView->setGeometry(2, 2, 20, std::max(0, height - 4));
    m_infoLabel->setGeometry(24, 0, std::max(0, contentView()->width() - 24 - 11), height);
}
