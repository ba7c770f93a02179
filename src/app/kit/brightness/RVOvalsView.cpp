#include "RVOvalsView.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "ImageSequenceView.h"
#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>

#include <cmath>

namespace {
constexpr double kBandRatio = 0.16;
} // namespace

RVOvalsView::RVOvalsView(QWidget* parent) : QWidget(parent) {
    m_ovalsImageView = new ImageSequenceView(this);
    m_ovalsImageView->setImage(ImageAssets::image(QStringLiteral("icon_common_ovals")));
    m_bottomBgView = new QWidget(this);
    UIView::setBackgroundColor(m_bottomBgView, Qt::white);
}

double RVOvalsView::ovalsImageHeight() {
    return std::ceil(float(DeviceProfile::current().screenWidth) * 0.16f);
}

void RVOvalsView::configTitle(const QString& title, const QString& cancelTitle) {
    if (!title.isEmpty()) {
        titleLabel()->setText(title);
    }
    if (!cancelTitle.isEmpty()) {
        backBtn()->setTitle(cancelTitle);
    }
    relayout();
}

void RVOvalsView::didClickBackBtn() {
    if (m_didClickCancelBtn) {
        m_didClickCancelBtn();
    }
}

QLabel* RVOvalsView::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = new QLabel(this);
        m_titleLabel->setAlignment(Qt::AlignCenter);
        m_titleLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(19));
        QPalette p = m_titleLabel->palette();
        p.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
        m_titleLabel->setPalette(p);
        m_titleLabel->show();
    }
    return m_titleLabel;
}

RVButton* RVOvalsView::backBtn() {
    if (!m_backBtn) {
        m_backBtn = new RVButton(this);
        m_backBtn->setTitleColor(UIColorXXKit::textDarkGrayColor(), RVButton::State::Normal);
        m_backBtn->setTitleColor(UIColorXXKit::textDarkGrayColor(), RVButton::State::Highlighted);
        m_backBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(14));
        connect(m_backBtn, &QAbstractButton::clicked, this, &RVOvalsView::didClickBackBtn);
        m_backBtn->show();
    }
    return m_backBtn;
}

void RVOvalsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void RVOvalsView::relayout() {
    const double band = width() * kBandRatio;
    m_ovalsImageView->setGeometry(QRectF(0, 0, width(), band).toRect());
    m_bottomBgView->setGeometry(QRectF(0, band, width(), height() - band).toRect());
    const double top = ovalsImageHeight();
    if (m_titleLabel) {
        m_titleLabel->setGeometry(QRectF(80, top - 10, width() - 160, 30).toRect());
        m_titleLabel->raise();
    }
    if (m_backBtn) {
        m_backBtn->setGeometry(QRectF(15, top - 8, 60, 31).toRect());
        m_backBtn->raise();
    }
}
