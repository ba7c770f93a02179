/*
 * Lays out a fixed-size logo and a close button along the bottom of the bar, with the button
 * aligned to the logo.
 */
#include "RVLogoNavigationView.h"

#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "LogoBarParts.h"
#include "RVButton.h"

RVLogoNavigationView::RVLogoNavigationView(const QRect& frame, int style, QWidget* parent) : QWidget(parent) {
    m_iconImageView = makeLogoIcon(this, style, QStringLiteral("icon_floatlayer_logo_black"));
    m_cancelBtn = makeLogoCloseButton(this, style, [this] {
        if (m_didClickCancelBlock) {
            m_didClickCancelBlock();
        }
    });
    // Children are made first, since the resize code uses them.
    setGeometry(frame);
}

void RVLogoNavigationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Leaves 6 points below the logo: in a bar 64 high it starts at 30 and ends at 58.
    m_iconImageView->setGeometry(20, height() - 6 - 28, 146, 28);
    placeLogoCloseButton(m_cancelBtn, m_iconImageView->geometry(), width());
}
