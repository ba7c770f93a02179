/*
 * Stacks a logo, a name, a version and a closing hairline at fixed vertical distances. The height
 * can be asked for without an instance, since the table needs it apart from the view.
 * preferredHeight therefore repeats the fonts chosen in setupViews and the spacing used in
 * resizeEvent, and a change to one must be made in the others.
 */
#include "RVAboutHeaderView.h"

#include "ImageAssets.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UIView.h"

#include <QFontMetrics>
#include <QLabel>

namespace {
// The tops are gaps below the previous element, not positions: the name starts at 43 + 60 + 33 =
// 136.
constexpr int kLogoTop = 43;
constexpr int kLogoSide = 60;
constexpr int kNameTop = 33;
constexpr int kVersionTop = 3;
constexpr int kBottom = 44;
constexpr int kLineInset = 37;

int lineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}
} // namespace

RVAboutHeaderView::RVAboutHeaderView(QWidget* parent) : QWidget(parent) {
    setupViews();
}

int RVAboutHeaderView::preferredHeight() {
    // With text lines of 25 and 19 this gives 43 + 60 + 33 + 25 + 3 + 19 + 44 = 227.
    return kLogoTop + kLogoSide + kNameTop + lineHeight(UIFontCustomFont::boldSystemFontOfSize(21)) +
           kVersionTop + lineHeight(UIFontCustomFont::systemFontOfSize(16)) + kBottom;
}

void RVAboutHeaderView::setupViews() {
    UIView::setBackgroundColor(this, Qt::white);
    auto* logo = new UIImageView(ImageAssets::image(QStringLiteral("icon_common_logo")), this);
    logo->setCornerRadius(6);
    m_logoView = logo;
    m_nameLabel = RVMineViews::label(this, UIFontCustomFont::boldSystemFontOfSize(21),
                                     UIColorXXKit::textBlackColor(), QStringLiteral("Tamrino"));
    m_nameLabel->setAlignment(Qt::AlignCenter);
    m_versionLabel =
        RVMineViews::label(this, UIFontCustomFont::systemFontOfSize(16), UIColorXXKit::textDarkGrayColor(),
                           QStringLiteral("版本%1").arg(RVMineViews::appShortVersion()));
    m_versionLabel->setAlignment(Qt::AlignCenter);
    m_lineView = RVMineViews::hairline(this);
    setFixedHeight(preferredHeight());
}

void RVAboutHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width();
    m_logoView->setGeometry((w - kLogoSide) / 2, kLogoTop, kLogoSide, kLogoSide);
    const int nameHeight = lineHeight(m_nameLabel->font());
    const int nameTop = kLogoTop + kLogoSide + kNameTop;
    m_nameLabel->setGeometry(0, nameTop, w, nameHeight);
    m_versionLabel->setGeometry(0, nameTop + nameHeight + kVersionTop, w, lineHeight(m_versionLabel->font()));
    // The hairline takes the last pixel row, inside the bottom gap; at a width of 375 it is 375 -
    // 74 = 301 long.
    m_lineView->setGeometry(kLineInset, height() - 1, w - 2 * kLineInset, 1);
}
