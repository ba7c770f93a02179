/*
 * Builds a back button, a title and an initially hidden right button, and keeps them at the bottom
 * of the bar through relayout on each resize. Taps go to replaceable blocks that are checked when
 * the tap comes. A backdrop is added on request and from then on follows the bar's size.
 */
#include "RVCustomNavigationView.h"

#include "NavigationButtons.h"
#include "RVButton.h"
#include "UIColorXXKit.h"
#include "UIView.h"

#include <QLabel>

namespace {
constexpr int kButtonSide = 44;
constexpr int kEdge = 5;
constexpr int kTitleHeight = 25;
} // namespace

RVCustomNavigationView::RVCustomNavigationView(const QString& title, int style, QWidget* parent)
    : QWidget(parent), m_title(title) {
    m_titleLabel = makeBarTitleLabel(this, title);
    const bool light = style == 1;
    m_backBtn = makeImageButton(this, QStringLiteral("返回"), QStringLiteral("icon_nav_back_normal"),
                                QStringLiteral("icon_nav_back_high"), [this] {
                                    if (m_didClickBackBtnBlock) {
                                        m_didClickBackBtnBlock();
                                    }
                                });
    // The helpers above gave the title and button their dark look, so style 1 overrides it here,
    // after both exist.
    if (light) {
        setLabelColor(m_titleLabel, Qt::white);
        m_backBtn->setImageNamed(QStringLiteral("icon_nav_back_white_normal"), RVButton::State::Normal);
        m_backBtn->setImageNamed(QStringLiteral("icon_nav_back_white_high"), RVButton::State::Highlighted);
    }
    m_rightBtn = new RVButton(this);
    m_rightBtn->hide();
    // Connected while the button is still hidden, so setting it up later needs images alone and
    // repeated setups add no second connection.
    connect(m_rightBtn, &QAbstractButton::clicked, this, [this] {
        if (m_didClickRightBtnBlock) {
            m_didClickRightBtnBlock();
        }
    });
}

void RVCustomNavigationView::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
}

void RVCustomNavigationView::setupRightBtnWithNormalImage(const QString& normalImage,
                                                          const QString& highImage) {
    m_rightBtn->setImageNamed(normalImage, RVButton::State::Normal);
    m_rightBtn->setImageNamed(highImage, RVButton::State::Highlighted);
    // The button becomes visible here, once both images are in place.
    m_rightBtn->show();
}

QWidget* RVCustomNavigationView::navBigView() {
    if (!m_navBigView) {
        m_navBigView = new QWidget(this);
        UIView::setBackgroundColor(m_navBigView, Qt::white);
        UIView::applyAlpha(m_navBigView, 0.0);
        // Sized here because no resize may follow; later resizes are handled in relayout.
        m_navBigView->setGeometry(rect());
        m_navBigView->show();
        // A new child is stacked on top of its siblings, so it has to be lowered to lie behind the
        // title and buttons.
        m_navBigView->lower();
    }
    return m_navBigView;
}

void RVCustomNavigationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void RVCustomNavigationView::relayout() {
    const int h = height();
    const int w = width();
    m_backBtn->setGeometry(kEdge, h - kButtonSide, kButtonSide, kButtonSide);
    m_rightBtn->setGeometry(w - kEdge - kButtonSide, h - kButtonSide, kButtonSide, kButtonSide);
    // The title runs up to where the right button sits, shown or not.
    const int left = m_backBtn->geometry().right() + 1 + kEdge;
    // Reserving the right button's place keeps the title centred and stops it from jumping when
    // that button appears. In a bar 320 wide the title runs from 54 to 266, which is centred on
    // 160.
    const int right = m_rightBtn->geometry().left() - kEdge;
    // With a height of 64 the back button's centre is y = 41, so the title starts at 41 - 12 + 1 =
    // 30.
    m_titleLabel->setGeometry(left, m_backBtn->geometry().center().y() - kTitleHeight / 2 + 1, right - left,
                              kTitleHeight);
    // The backdrop may not have been requested yet.
    if (m_navBigView) {
        m_navBigView->setGeometry(rect());
    }
}
