/*
 * Shows a title and a close button tied to the bar's bottom edge, so extra height goes above them.
 * A tap on the button runs the block held at that moment.
 */
#include "RVCustomCancelNavigationView.h"

#include "NavigationButtons.h"
#include "RVButton.h"

#include <QLabel>

RVCustomCancelNavigationView::RVCustomCancelNavigationView(const QString& title, QWidget* parent)
    : QWidget(parent), m_title(title) {
    m_titleLabel = makeBarTitleLabel(this, title);
    m_cancelBtn = makeImageButton(this, QStringLiteral("关闭"), QStringLiteral("btn_nav_close_black_normal"),
                                  QStringLiteral("btn_nav_close_black_high"), [this] {
                                      if (m_didClickBackBtnBlock) {
                                          m_didClickBackBtnBlock();
                                      }
                                  });
}

void RVCustomCancelNavigationView::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
}

void RVCustomCancelNavigationView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In a bar 320 x 64 the button lands at (271, 20).
    m_cancelBtn->setGeometry(width() - 5 - 44, height() - 44, 44, 44);
    // The title keeps a fixed 200-wide box centred in the bar, whatever the button takes. In that
    // same bar the button's centre is y = 41, so the title starts at (60, 29).
    m_titleLabel->setGeometry((width() - 200) / 2, m_cancelBtn->geometry().center().y() - 12, 200, 25);
}
