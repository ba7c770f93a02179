#include "RVNoNetworkTipView.h"

#include "ImageAssets.h"
#include "NavigationButtons.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"

#include <QLabel>
#include <QPainter>

RVNoNetworkTipView::RVNoNetworkTipView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setupViews();
    setGeometry(frame);
}

void RVNoNetworkTipView::setupViews() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon = new UIImageView(this);
    m_icon->setImage(ImageAssets::image(QStringLiteral("icon_common_warning")));
    m_tipLabel = new QLabel(this);
    m_tipLabel->setFont(UIFontCustomFont::systemFontOfSize(14));
    setLabelColor(m_tipLabel, UIColorXXKit::redPointColor());
    m_tipLabel->setWordWrap(false);
    m_tipLabel->setText(kTipText);
    m_tipLabel->setAccessibleName(kTipText);
}

void RVNoNetworkTipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(UIColorXXKit::colorWithHexString(QStringLiteral("fee5e8")));
    painter.drawRoundedRect(rect(), 9, 9);
}

void RVNoNetworkTipView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_icon->setGeometry(28, (height() - 20) / 2, 20, 20);
    const int available = std::max(0, width() - 70 - 15);
    const int labelHeight = m_tipLabel->sizeHint().height();
    // One line, cut at its end when the bar is narrow.
    m_tipLabel->setText(m_tipLabel->fontMetrics().elidedText(kTipText, Qt::ElideRight, available));
    m_tipLabel->setGeometry(70, (height() - labelHeight) / 2,
                            std::min(available, m_tipLabel->sizeHint().width()), labelHeight);
}
