/*
 * Shows a single centred notice line. The year is read from the clock once, at construction, so it
 * stays the same for the life of the view.
 */
#include "RVAboutFooterView.h"

#include "Clock.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLabel>

namespace {
constexpr int kPadding = 15;
} // namespace

RVAboutFooterView::RVAboutFooterView(QWidget* parent) : QWidget(parent) {
    UIView::setBackgroundColor(this, Qt::white);
    m_noticeLabel =
        RVMineViews::label(this, UIFontCustomFont::systemFontOfSize(12), UIColorXXKit::textDarkGrayColor(),
                           noticeForYear(Clock::now().date().year()));
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    setFixedHeight(2 * kPadding + QFontMetrics(m_noticeLabel->font()).height());
}

QString RVAboutFooterView::noticeForYear(int year) {
    return QStringLiteral("Copyright © %1 Tamrino. All Rights Reserved.").arg(year);
}

void RVAboutFooterView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_noticeLabel->setGeometry(0, kPadding, width(), height() - 2 * kPadding);
}
