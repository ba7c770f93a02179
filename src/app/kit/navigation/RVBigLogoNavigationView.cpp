/*
 * Builds a logo, a text and a close button once, then positions them again on each resize. The
 * logo is placed first, because both the button and the text are laid out from its geometry.
 */
#include "RVBigLogoNavigationView.h"

#include "ImageSequenceView.h"
#include "LogoBarParts.h"
#include "NavigationButtons.h"
#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLabel>

RVBigLogoNavigationView::RVBigLogoNavigationView(const QRect& frame, int style, QWidget* parent)
    : QWidget(parent) {
    m_iconImageView = makeLogoIcon(this, style, QStringLiteral("icon_floatlayer_logo_black_big"));
    m_rightLabel = new QLabel(this);
    m_rightLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rightLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(15));
    setLabelColor(m_rightLabel, UIColorXXKit::textBlackColor());
    // The block is looked up at click time, so it can be set or replaced after construction.
    m_cancelBtn = makeLogoCloseButton(this, style, [this] {
        if (m_didClickCancelBlock) {
            m_didClickCancelBlock();
        }
    });
    // Comes last, so the children exist before a resize event can reach the layout code.
    setGeometry(frame);
}

void RVBigLogoNavigationView::setRightTitle(const QString& title) {
    m_rightTitle = title;
    m_rightLabel->setText(title);
}

void RVBigLogoNavigationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int iconHeight = 37;
    // 37 x 5.378 is 198.986, which rounds to 199.
    const int iconWidth = qRound(iconHeight * kLogoAspect);
    m_iconImageView->setGeometry(20, height() - iconHeight, iconWidth, iconHeight);
    placeLogoCloseButton(m_cancelBtn, m_iconImageView->geometry(), width());
    // QRect::right() is one less than the true edge, hence the 1; the 2 is the gap. With the logo
    // 199 wide, the text starts at 221.
    const int labelLeft = m_iconImageView->geometry().right() + 1 + 2;
    // The text box shares the logo's bottom edge, and its width stops at 0 when the bar is too
    // narrow.
    m_rightLabel->setGeometry(labelLeft, m_iconImageView->geometry().bottom() + 1 - 25,
                              std::max(0, m_cancelBtn->geometry().left() - labelLeft), 25);
}
