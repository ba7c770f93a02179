/*
 * Draws a centred row of dots and turns mouse releases into page requests. Painting, hit testing
 * and the accessible items take their geometry from dotRect, so a dot is pressed where it is seen.
 * Both kinds of press end in accessiblePressItem, which calls the handler and leaves m_current
 * alone; the highlighted dot moves once setCurrentPage is called.
 */
#include "PageControl.h"

#include <QMouseEvent>
#include <QPainter>

PageControl::PageControl(QWidget* parent) : QWidget(parent) {
    installPaintedAccessibleFactory();
}

void PageControl::setNumberOfPages(int pages) {
    m_pages = std::max(0, pages);
    // The inner max keeps the upper bound at 0 when there are no pages, as std::clamp needs low <=
    // high. Going from 5 pages to 3 with page 4 current gives page 2.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    updateGeometry();
    update();
}

void PageControl::setCurrentPage(int page) {
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    update();
}

void PageControl::setPageIndicatorColor(const QColor& color) {
    m_color = color;
    update();
}

void PageControl::setCurrentPageIndicatorColor(const QColor& color) {
    m_currentColor = color;
    update();
}

void PageControl::setDotSize(QSize size) {
    m_dotSize = size;
    updateGeometry();
    update();
}

void PageControl::setHidesForSinglePage(bool hides) {
    m_hidesForSinglePage = hides;
    update();
}

QSize PageControl::sizeHint() const {
    // Gaps lie between dots only: 3 dots 8 wide take 3 * 8 + 2 * 8 = 40.
    const int width = m_pages * m_dotSize.width() + std::max(0, m_pages - 1) * kSpacing;
    return {width, m_dotSize.height() + 12};
}

QRect PageControl::dotRect(int page) const {
    const int total = sizeHint().width();
    // In a width of 100 those 3 dots start at (100 - 40) / 2 = 30, and page 2 sits at 30 + 2 * 16
    // = 62.
    const int x = (width() - total) / 2 + page * (m_dotSize.width() + kSpacing);
    return {QPoint(x, (height() - m_dotSize.height()) / 2), m_dotSize};
}

QString PageControl::accessibleText() const {
    return QStringLiteral("第 %1 页，共 %2 页").arg(m_current + 1).arg(m_pages);
}

PaintedAccessibleSource::Item PageControl::accessibleItem(int index) const {
    return {QStringLiteral("第 %1 页").arg(index + 1), QAccessible::PageTab, dotRect(index),
            index == m_current, true};
}

void PageControl::accessiblePressItem(int index) {
    if (m_request && index >= 0 && index < m_pages) {
        m_request(index);
    }
}

void PageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (!isDrawn()) {
        return;
    }
    for (int page = 0; page < m_pages; ++page) {
        // Half the gap is added on each side, so the hit areas of neighbouring dots meet without
        // overlapping.
        if (dotRect(page)
                .adjusted(-kSpacing / 2, -6, kSpacing / 2, 6)
                .contains(event->position().toPoint())) {
            accessiblePressItem(page);
            return;
        }
    }
    // Beside the dots, as on the phone: right of the current dot one page on, left of it one back.
    const int currentX = dotRect(m_current).center().x();
    const int step = event->position().x() > currentX ? 1 : -1;
    const int next = m_current + step;
    // There is no wrapping: a release left of the first dot gives -1 and is dropped.
    if (next >= 0 && next < m_pages) {
        accessiblePressItem(next);
    }
}

void PageControl::paintEvent(QPaintEvent*) {
    if (!isDrawn()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int page = 0; page < m_pages; ++page) {
        painter.setBrush(page == m_current ? m_currentColor : m_color);
        painter.drawEllipse(dotRect(page));
    }
}
