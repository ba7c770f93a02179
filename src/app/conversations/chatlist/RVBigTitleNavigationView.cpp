#include "RVBigTitleNavigationView.h"

#include "DeviceProfile.h"
#include "NavigationButtons.h"
#include "RVButton.h"
#include "UIActivityIndicatorView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>

namespace {
// Where the title sits from the bar's top, on a notched phone and elsewhere.
constexpr int kTitleTopNotched = 51;
constexpr int kTitleTop = 27;
} // namespace

RVBigTitleNavigationView::RVBigTitleNavigationView(const QString& title, quint64 naviType, QWidget* parent)
    : QWidget(parent), m_title(title), m_naviType(naviType) {
    commonInit();
}

int RVBigTitleNavigationView::barHeight() {
    return DeviceProfile::current().hasBottomInset() ? 88 : 64;
}

void RVBigTitleNavigationView::commonInit() {
    UIView::setBackgroundColor(this, Qt::white);
    m_bigTitleLabel = new QLabel(m_title, this);
    m_bigTitleLabel->setAlignment(Qt::AlignCenter);
    m_bigTitleLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(17));
    setLabelColor(m_bigTitleLabel, UIColorXXKit::textBlackColor());
    m_indicatorView = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, this);
    m_indicatorView->setHidesWhenStopped(true);
    m_indicatorView->stopAnimating();
    m_clearButton =
        makeImageButton(this, QStringLiteral("清除未读"), QStringLiteral("icon_nav_message_top_clear"),
                        QStringLiteral("icon_nav_message_top_clear"), [this] { clearBtnClick(); });
    if (m_naviType == 1) {
        m_searchButton =
            makeImageButton(this, QStringLiteral("搜索"), QStringLiteral("icon_nav_search_normal"),
                            QStringLiteral("icon_nav_search_high"), [this] { clickSearchBtn(); });
    }
    m_lineView = new QWidget(this);
    UIView::setBackgroundColor(m_lineView, UIColorXXKit::navBottomLineColor());
    m_lineView->hide();
}

void RVBigTitleNavigationView::setTitle(const QString& title) {
    m_title = title;
    m_bigTitleLabel->setText(title);
    if (!size().isEmpty()) {
        resizeEvent(nullptr);
    }
}

void RVBigTitleNavigationView::setBottomLineHide(bool hide) {
    m_bottomLineHide = hide;
    m_lineView->setVisible(!hide);
}

void RVBigTitleNavigationView::clearBtnClick() {
    if (m_didClickClearBtnBlock) {
        m_didClickClearBtnBlock();
    }
}

void RVBigTitleNavigationView::clickSearchBtn() {
    if (m_didClickSearchBtnBlock) {
        m_didClickSearchBtnBlock();
    }
}

void RVBigTitleNavigationView::clickScanBtn() {
    if (m_didClickScanBtnBlock) {
        m_didClickScanBtnBlock();
    }
}

void RVBigTitleNavigationView::resizeEvent(QResizeEvent* event) {
    if (event) {
        QWidget::resizeEvent(event);
    }
    const int screenWidth = DeviceProfile::current().screenWidth;
    const int titleWidth = std::min(m_bigTitleLabel->sizeHint().width(), screenWidth - 140);
    const int top = DeviceProfile::current().hasBottomInset() ? kTitleTopNotched : kTitleTop;
    const int left = (width() - titleWidth) / 2 - 8;
    m_bigTitleLabel->setGeometry(left, top, titleWidth, 30);
    const int centreY = top + 15;
    m_indicatorView->setGeometry(left - 30, centreY - 15, 30, 30);
    m_clearButton->setGeometry(left + titleWidth - 6, centreY - 22, 44, 44);
    if (m_searchButton) {
        m_searchButton->setGeometry(width() - 4 - 44, height() - 44, 44, 44);
    }
    m_lineView->setGeometry(QRectF(0, height() - 0.5, width(), 0.5).toAlignedRect());
}
