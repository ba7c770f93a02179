/*
 * Shows a section title in one label that is laid out again on every resize, starting 16 pixels
 * from the left edge.
 */
#include "WQEmojiFaceHeadView.h"

#include "NavigationButtons.h"
#include "UIFontCustomFont.h"

#include <QLabel>

WQEmojiFaceHeadView::WQEmojiFaceHeadView(const QString& reuseIdentifier, QWidget* parent)
    : UICollectionReusableView(reuseIdentifier, parent), m_titleLabel(new QLabel(this)) {
    m_titleLabel->setFont(UIFontCustomFont::systemFontOfSize(11));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setLabelColor(m_titleLabel, Qt::black);
}

void WQEmojiFaceHeadView::setTitleS(const QString& title) {
    m_titleS = title;
    m_titleLabel->setText(title);
}

void WQEmojiFaceHeadView::resizeEvent(QResizeEvent* event) {
    UICollectionReusableView::resizeEvent(event);
    // A view narrower than the 16 inset gets a label of width 0, not a negative one.
    m_titleLabel->setGeometry(16, 0, std::max(0, width() - 16), height());
}
