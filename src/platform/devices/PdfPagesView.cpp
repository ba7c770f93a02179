#include "PdfPagesView.h"

#include "PdfReaders.h"
#include "UIAccessibility.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kIndicatorBottom = 16;
constexpr int kIndicatorPadding = 10;
constexpr int kIndicatorHeight = 24;
constexpr int kScrollStep = 40;

} // namespace

PdfPagesView::PdfPagesView(std::unique_ptr<PdfDocumentReader> document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(std::move(document)) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // A document read with the keys: a stop of Tab, named by its file.
    UIAccessibility::setRole(this, QAccessible::Document);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kScrollStep);
    QPalette palette = viewport()->palette();
    // The gaps between pages (a viewport paints its background in the Base role).
    palette.setColor(QPalette::Base, QColor(0xE6, 0xE6, 0xE6));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
    const int pages = m_document ? m_document->pageCount() : 0;
    m_pointSizes.reserve(size_t(std::max(0, pages)));
    for (int i = 0; i < pages; ++i) {
        m_pointSizes.push_back(m_document->pagePointSize(i));
    }
    layOutPages();
}

PdfPagesView::~PdfPagesView() = default;

// Every page as wide as the viewport less the gaps; the scroll bar's room is kept even when it
// does not show, so no page ever needs to scroll sideways.
void PdfPagesView::layOutPages() {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int pageWidth = std::max(100, width() - scrollBar - 2 * kPageGap);
    if (pageWidth == m_pageWidth && m_tops.size() == m_pointSizes.size()) {
        return;
    }
    // Stay on the page that showed, at the same place within it.
    const int page = m_tops.empty() ? 0 : currentPage();
    const double within = m_tops.empty() || m_pageWidth == 0
                              ? 0
                              : double(verticalScrollBar()->value() - m_tops[size_t(page)]) / m_pageWidth;
    m_pageWidth = pageWidth;
    m_images.clear();
    m_tops.resize(m_pointSizes.size());
    int y = kPageGap;
    for (size_t i = 0; i < m_pointSizes.size(); ++i) {
        m_tops[i] = y;
        y += pageRect(int(i)).height() + kPageGap;
    }
    m_contentHeight = y;
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    if (!m_tops.empty()) {
        verticalScrollBar()->setValue(m_tops[size_t(page)] + int(within * m_pageWidth));
    }
}

QRect PdfPagesView::pageRect(int page) const {
    if (page < 0 || page >= pageCount() || m_tops.size() != m_pointSizes.size()) {
        return {};
    }
    const QSizeF points = m_pointSizes[size_t(page)];
    const int height =
        points.width() > 0 ? std::max(1, int(m_pageWidth * points.height() / points.width())) : m_pageWidth;
    const int x = std::max(kPageGap, (viewport()->width() - m_pageWidth) / 2);
    return {x, m_tops[size_t(page)] - verticalScrollBar()->value(), m_pageWidth, height};
}

int PdfPagesView::pageAt(int contentY) const {
    if (m_tops.empty()) {
        return -1;
    }
    const auto next = std::upper_bound(m_tops.begin(), m_tops.end(), contentY);
    return std::max(0, int(next - m_tops.begin()) - 1);
}

int PdfPagesView::currentPage() const {
    const QScrollBar* bar = verticalScrollBar();
    // At the end the last page is the one being read, though it cannot reach the top.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        return visiblePages().second;
    }
    const int top = bar->value();
    int page = pageAt(top);
    // A page scrolled almost out of sight no longer counts as the one being read.
    if (page >= 0 && page + 1 < pageCount() && pageRect(page).bottom() < viewport()->height() / 4) {
        ++page;
    }
    return page;
}

std::pair<int, int> PdfPagesView::visiblePages() const {
    const int top = verticalScrollBar()->value();
    return {pageAt(top), pageAt(top + std::max(0, viewport()->height() - 1))};
}

void PdfPagesView::scrollToPage(int page) {
    if (page < 0 || page >= pageCount()) {
        return;
    }
    verticalScrollBar()->setValue(m_tops[size_t(page)] - kPageGap);
}

QList<int> PdfPagesView::drawnPages() const {
    QList<int> pages;
    for (const auto& entry : m_images) {
        pages.append(entry.first);
    }
    return pages;
}

QString PdfPagesView::pageIndicatorText() const {
    return pageCount() > 0 ? QStringLiteral("%1 / %2").arg(currentPage() + 1).arg(pageCount()) : QString();
}

void PdfPagesView::drawPage(int page) {
    if (m_images.count(page) || !m_document) {
        return;
    }
    const QRect rect = pageRect(page);
    const qreal scale = devicePixelRatioF();
    QImage image = m_document->render(page, (QSizeF(rect.size()) * scale).toSize());
    if (image.isNull()) {
        image = QImage(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
    }
    image.setDevicePixelRatio(scale);
    m_images[page] = std::move(image);
}

void PdfPagesView::keepPagesNearScreen() {
    const auto [first, last] = visiblePages();
    const int from = std::max(0, first - kPagesAround);
    const int to = std::min(pageCount() - 1, last + kPagesAround);
    for (auto it = m_images.begin(); it != m_images.end();) {
        it = it->first < from || it->first > to ? m_images.erase(it) : std::next(it);
    }
    if (!m_drawQueued) {
        for (int page = from; page <= to; ++page) {
            if (!m_images.count(page)) {
                m_drawQueued = true;
                QTimer::singleShot(0, this, &PdfPagesView::drawNextNearPage);
                break;
            }
        }
    }
}

// One page a turn of the event loop, so scrolling never waits for the pages around.
void PdfPagesView::drawNextNearPage() {
    m_drawQueued = false;
    const auto [first, last] = visiblePages();
    const int to = std::min(pageCount() - 1, last + kPagesAround);
    // Below first (the reader goes on), then above.
    for (int page = last + 1; page <= to; ++page) {
        if (!m_images.count(page)) {
            drawPage(page);
            keepPagesNearScreen();
            return;
        }
    }
    for (int page = first - 1; page >= std::max(0, first - kPagesAround); --page) {
        if (!m_images.count(page)) {
            drawPage(page);
            keepPagesNearScreen();
            return;
        }
    }
}

void PdfPagesView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const auto [first, last] = visiblePages();
    if (first >= 0) {
        for (int page = first; page <= last; ++page) {
            drawPage(page); // what shows is never left blank
            // A page's own background is transparent where it draws nothing.
            painter.fillRect(pageRect(page), Qt::white);
            painter.drawImage(pageRect(page), m_images[page]);
        }
    }
    keepPagesNearScreen();
    const QString indicator = pageIndicatorText();
    if (indicator.isEmpty()) {
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const int textWidth = painter.fontMetrics().horizontalAdvance(indicator);
    const QRect box((viewport()->width() - textWidth) / 2 - kIndicatorPadding,
                    viewport()->height() - kIndicatorBottom - kIndicatorHeight,
                    textWidth + 2 * kIndicatorPadding, kIndicatorHeight);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawRoundedRect(box, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, indicator);
}

void PdfPagesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layOutPages();
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    updateAccessibleText();
}

void PdfPagesView::scrollContentsBy(int, int) {
    viewport()->update();
    updateAccessibleText();
}

void PdfPagesView::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return;
    case Qt::Key_Space:
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            bar->triggerAction(modifiers == Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                              : QAbstractSlider::SliderPageStepAdd);
            return;
        }
        break;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

// The text is read again only when another page comes to the top.
void PdfPagesView::updateAccessibleText() {
    if (pageCount() == 0) {
        setAccessibleDescription({});
        return;
    }
    const int page = currentPage();
    if (page == m_textPage) {
        return;
    }
    m_textPage = page;
    QString text = m_document ? m_document->pageText(page).simplified() : QString();
    if (text.size() > kMaxPageText) {
        text.truncate(kMaxPageText);
        text.append(QStringLiteral("…"));
    }
    const QString number = QStringLiteral("第%1页，共%2页").arg(page + 1).arg(pageCount());
    setAccessibleDescription(text.isEmpty() ? number : number + QStringLiteral("：") + text);
}
