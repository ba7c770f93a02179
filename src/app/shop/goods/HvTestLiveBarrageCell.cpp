/*
 * Draws one award as a pill holding a picture and a text, sized from that text. The constructor
 * makes the child views before any model arrives. setTestModel then fills them, derives
 * barrageSize and resizes the cell, and the resize event lays the children out again.
 */
#include "HvTestLiveBarrageCell.h"

#include "AttributedLabel.h"
#include "ImageUtilities.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QPainter>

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
    // Painted from runs: its name is its text, which it tells a screen reader only while it shows.
    m_nameLabel = new AttributedLabel(this);
    m_nameLabel->setFont(UIFontCustomFont::systemFontOfSize(12));
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void HvTestLiveBarrageCell::layoutFrameOfSubViews() {
    // Layout has nothing to place until addOwnViews has made the children.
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
    m_nameLabel->setAttributedText(item.attributedText());
    // The 38 is the 26 in front of the label plus the 12 behind it: a text 80 wide gives a cell
    // 118 wide, in which layoutFrameOfSubViews leaves the label exactly 80.
    barrageSize = QSizeF(std::ceil(m_nameLabel->sizeHint().width()) + 38, 24);
    resize(barrageSize.toSize());
}
