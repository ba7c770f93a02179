#include "HvTestLiveBarrageCell.h"

#include "ImageUtilities.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

HvTestLiveBarrageCell::HvTestLiveBarrageCell(QWidget* parent) : HvLiveBarrageCell(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    addOwnViews();
    layoutFrameOfSubViews();
}

void HvTestLiveBarrageCell::addOwnViews() {
    m_headImageView = new UIImageView(this);
    m_headImageView->setCornerRadius(10);
    m_headImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_nameLabel = new QLabel(this);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_nameLabel->setTextFormat(Qt::RichText);
}

void HvTestLiveBarrageCell::layoutFrameOfSubViews() {
    if (!m_headImageView) {
        return;
    }
    m_headImageView->setGeometry(2, 2, 20, 20);
    m_nameLabel->setGeometry(26, 0, std::max(0, width() - 26 - 12), height());
}

void HvTestLiveBarrageCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.drawRoundedRect(rect(), 12, 12);
}

void HvTestLiveBarrageCell::setTestModel(const RVHomePageRollingItem& item) {
    m_testModel = item;
    m_headImageView->setImageWithURL(QUrl(item.headUrl),
                                     image_utilities::imageWithColor(UIColorXXKit::commonBackgroundColor()));
    m_nameLabel->setText(item.richText());
    // The label's own name would be its markup.
    m_nameLabel->setAccessibleName(item.nickname + item.awardText());
    setAccessibleName(item.nickname + item.awardText());
    QTextDocument document;
    document.setDefaultFont(m_nameLabel->font());
    document.setDocumentMargin(0);
    document.setHtml(item.richText());
    barrageSize = QSizeF(std::ceil(document.idealWidth()) + 38, 24);
    resize(barrageSize.toSize());
}
