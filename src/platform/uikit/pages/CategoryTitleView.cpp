/*
 * Draws a row of titles and its indicator lines on one canvas inside a scroll view, in step with a
 * paging container. relayoutTitles() computes one frame per title, and painting, hit testing,
 * centring and accessibility all read those frames. Two values hold the state: the selected index,
 * and the page position, which has a fraction while the pages move. A tap selects first and then
 * asks the container to move; the container's signals bring the position back. setTitles() only
 * stores the list, so reloadData() has to follow before the next paint.
 */
#include "CategoryTitleView.h"

#include "PagingListContainerView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Mixes each channel in a straight line, alpha included: 0.2 to 0.6 at ratio 0.25 gives 0.3.
QColor blend(const QColor& from, const QColor& to, double ratio) {
    const auto mix = [ratio](double a, double b) { return a + (b - a) * ratio; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

} // namespace

// Lies in the scrolled content, so its painter uses the same content coordinates as the title
// frames.
class CategoryTitleView::Canvas : public QWidget {
public:
    Canvas(CategoryTitleView* owner, QWidget* parent) : QWidget(parent), m_owner(owner) {
        // Presses pass through the canvas, so the scroll view can turn them into handleTap().
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_owner->paintTitles(&painter);
    }

private:
    CategoryTitleView* m_owner;
};

CategoryTitleView::CategoryTitleView(QWidget* parent)
    : UIScrollView(parent), m_canvas(new Canvas(this, contentView())) {
    installPaintedAccessibleFactory();
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    m_titleFont.setPixelSize(15);
    m_selectedFont.setPixelSize(15);
    m_canvas->show();
}

CategoryTitleView::~CategoryTitleView() = default;

void CategoryTitleView::setTitles(const QStringList& titles) {
    m_titles = titles;
}

void CategoryTitleView::setCellSpacing(double spacing) {
    m_spacing = spacing;
    relayoutTitles();
}

void CategoryTitleView::setCellWidth(double width) {
    m_cellWidth = width;
    relayoutTitles();
}

void CategoryTitleView::setContentEdgeInsetLeft(double inset) {
    m_insetLeft = inset;
    relayoutTitles();
}

void CategoryTitleView::setContentEdgeInsetRight(double inset) {
    m_insetRight = inset;
    relayoutTitles();
}

void CategoryTitleView::setAverageCellSpacingEnabled(bool on) {
    m_average = on;
    relayoutTitles();
}

void CategoryTitleView::setTitleColor(const QColor& color) {
    m_titleColor = color;
    // Colours do not change any title's size, so a repaint is enough here; fonts and widths need
    // relayoutTitles().
    m_canvas->update();
}

void CategoryTitleView::setTitleSelectedColor(const QColor& color) {
    m_selectedColor = color;
    m_canvas->update();
}

void CategoryTitleView::setTitleFont(const QFont& font) {
    m_titleFont = font;
    relayoutTitles();
}

void CategoryTitleView::setTitleSelectedFont(const QFont& font) {
    m_selectedFont = font;
    relayoutTitles();
}

void CategoryTitleView::setIndicators(const QList<CategoryIndicatorLine>& indicators) {
    m_indicators = indicators;
    m_canvas->update();
}

void CategoryTitleView::setListContainer(PagingListContainerView* container) {
    // Cuts the former container's signals, or its scrolling would go on moving this bar. The
    // QPointer is already null if that container has been destroyed.
    if (m_container) {
        disconnect(m_container, nullptr, this, nullptr);
    }
    m_container = container;
    if (!container) {
        return;
    }
    connect(container, &PagingListContainerView::contentOffsetChanged, this,
            [this](double x, double width) { contentScrollViewDidScroll(x, width); });
    connect(container, &PagingListContainerView::didSelectIndex, this, [this](int index) {
        // The position becomes a whole number before select() repaints, so the colours and the
        // indicator rest exactly on the title.
        m_position = index;
        // Passed as no tap: when tapTitle() has already selected this index, the handler is not
        // called a second time.
        select(index, false);
    });
}

void CategoryTitleView::reloadData() {
    // Fits the selection, also one set by setDefaultSelectedIndex(), to the new list: index 4 with
    // three titles becomes 2, and an empty list gives 0.
    m_selected = m_titles.isEmpty() ? 0 : std::clamp(m_selected, 0, int(m_titles.size()) - 1);
    m_position = m_selected;
    relayoutTitles();
    scrollSelectedToCenter(false);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void CategoryTitleView::relayoutTitles() {
    m_frames.clear();
    const QFontMetricsF normal(m_titleFont);
    const QFontMetricsF selected(m_selectedFont);
    QList<double> widths;
    double sum = 0;
    for (const QString& title : std::as_const(m_titles)) {
        // Each title is measured in both fonts and gets the wider result, so selecting it does not
        // push its neighbours aside.
        const double width =
            m_cellWidth > 0
                ? m_cellWidth
                : std::ceil(std::max(normal.horizontalAdvance(title), selected.horizontalAdvance(title)));
        widths.append(width);
        sum += width;
    }
    double spacing = m_spacing;
    double x = m_insetLeft;
    const qsizetype n = widths.size();
    if (m_average && n > 0) {
        const double room = width() - sum - m_insetLeft - m_insetRight;
        // Spacing is widened here but not narrowed. Three titles of 60 in a bar of 300 without
        // insets leave room for 120; that is more than two gaps of 20, so each gap becomes 60.
        // When the room is smaller, the set spacing stays and the row scrolls.
        if (room > spacing * double(n - 1)) {
            spacing = n > 1 ? room / double(n - 1) : 0;
            // A single title has no gap to widen, so half the room goes before it and centres it
            // between the insets.
            if (n == 1) {
                x += room / 2;
            }
        }
    }
    for (const double width : widths) {
        m_frames.append(QRectF(x, 0, width, height()));
        x += width + spacing;
    }
    // Taken from the last frame's right edge, because x has already moved on by one spacing too
    // many.
    const double contentWidth = n > 0 ? m_frames.last().right() + m_insetRight : 0;
    setContentSize(QSizeF(contentWidth, height()));
    m_canvas->setGeometry(0, 0, int(std::ceil(std::max<double>(contentWidth, width()))), height());
    m_canvas->update();
}

void CategoryTitleView::layoutSubviews() {
    if (m_canvas && m_canvas->height() != height()) {
        relayoutTitles();
    }
}

QRectF CategoryTitleView::titleFrame(int index) const {
    // An index outside the row gives a null rectangle, which scrollSelectedToCenter() takes as
    // nothing to show.
    return index >= 0 && index < m_frames.size() ? m_frames.at(index) : QRectF();
}

// With the gradient the colour follows the position, not the selected index: at 1.25 title 1 has
// gone a quarter of the way back to the normal colour and title 2 a quarter of the way to the
// selected one.
QColor CategoryTitleView::titleColorAt(int index) const {
    if (!m_gradient) {
        return index == m_selected ? m_selectedColor : m_titleColor;
    }
    const int left = int(std::floor(m_position));
    const double ratio = m_position - left;
    if (index == left) {
        return blend(m_selectedColor, m_titleColor, ratio);
    }
    if (index == left + 1) {
        return blend(m_titleColor, m_selectedColor, ratio);
    }
    return m_titleColor;
}

// Places the line between two neighbouring titles: with centres at 50 and 150, position 0.25 puts
// it at 75. An automatic width changes from one title's width to the other's in the same
// proportion. At the last title both neighbours are the same frame.
QRectF CategoryTitleView::indicatorFrame() const {
    if (m_frames.isEmpty() || m_indicators.isEmpty()) {
        return {};
    }
    const CategoryIndicatorLine& line = m_indicators.first();
    const int left = std::clamp(int(std::floor(m_position)), 0, int(m_frames.size()) - 1);
    const int right = std::min(left + 1, int(m_frames.size()) - 1);
    const double ratio = m_position - left;
    const QRectF from = m_frames.at(left);
    const QRectF to = m_frames.at(right);
    const double centerX = from.center().x() + (to.center().x() - from.center().x()) * ratio;
    const double width = line.width > 0 ? line.width : from.width() + (to.width() - from.width()) * ratio;
    return {centerX - width / 2, height() - line.verticalMargin - line.height, width, line.height};
}

void CategoryTitleView::paintTitles(QPainter* painter) {
    // With the gradient on, the selected font changes over halfway between two titles: 1.4 still
    // rounds to 1, 1.5 to 2.
    const int nearest = int(std::lround(m_position));
    for (qsizetype i = 0; i < m_titles.size(); ++i) {
        const bool emphasised = m_gradient ? i == nearest : i == m_selected;
        painter->setFont(emphasised ? m_selectedFont : m_titleFont);
        painter->setPen(titleColorAt(int(i)));
        painter->drawText(m_frames.at(i), Qt::AlignCenter, m_titles.at(i));
    }
    const QRectF indicator = indicatorFrame();
    for (const CategoryIndicatorLine& line : std::as_const(m_indicators)) {
        QRectF frame = indicator;
        // setY() moves the top edge and leaves the bottom where it was, so the height must be set
        // after it.
        frame.setY(height() - line.verticalMargin - line.height);
        frame.setHeight(line.height);
        const double radius = line.cornerRadius < 0 ? line.height / 2 : line.cornerRadius;
        painter->setPen(Qt::NoPen);
        painter->setBrush(line.color);
        painter->drawRoundedRect(frame, radius, radius);
    }
}

void CategoryTitleView::contentScrollViewDidScroll(double offsetX, double pageWidth) {
    if (m_titles.isEmpty() || pageWidth <= 0) {
        return;
    }
    // Offset 480 with pages 320 wide is position 1.5. The clamp holds the indicator at the end
    // titles when the offset runs past either end.
    m_position = std::clamp(offsetX / pageWidth, 0.0, double(m_titles.size() - 1));
    m_canvas->update();
}

void CategoryTitleView::handleTap(QPointF contentPoint) {
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        // The spacing between titles belongs to the nearer title.
        const QRectF frame = m_frames.at(i).adjusted(-m_spacing / 2, 0, m_spacing / 2, 0);
        // The y value is pulled into the bar's height, so x alone decides which title is hit.
        if (frame.contains(QPointF(contentPoint.x(), std::clamp(contentPoint.y(), 0.0, height() - 1.0)))) {
            tapTitle(int(i));
            return;
        }
    }
}

// Shared by taps, accessibility presses and selectItemAtIndex(). With a container the position is
// left to its scroll reports, so the indicator travels with the pages; without one nothing else
// would move it, so it is set here.
void CategoryTitleView::tapTitle(int index) {
    if (index < 0 || index >= m_titles.size()) {
        return;
    }
    select(index, true);
    if (m_container) {
        m_container->selectIndex(index, true);
    } else {
        m_position = index;
        m_canvas->update();
    }
}

void CategoryTitleView::selectItemAtIndex(int index) {
    tapTitle(index);
}

void CategoryTitleView::select(int index, bool byTap) {
    if (index < 0 || index >= m_titles.size()) {
        return;
    }
    const bool changed = index != m_selected;
    m_selected = index;
    m_canvas->update();
    scrollSelectedToCenter(true);
    if (changed) {
        QAccessibleEvent event(this, QAccessible::SelectionAdd);
        QAccessible::updateAccessibility(&event);
    }
    // The handler also runs for a tap on the title that is already selected, but not when the
    // container merely repeats the current index.
    if ((changed || byTap) && m_didSelect) {
        m_didSelect(index, byTap);
    }
}

void CategoryTitleView::scrollSelectedToCenter(bool animated) {
    const QRectF frame = titleFrame(m_selected);
    if (frame.isNull()) {
        return;
    }
    const double maxX = std::max(0.0, contentSize().width() - width());
    // The clamp keeps the row's ends from being pulled inside the bar: in a bar of 300, a title
    // centred at 400 asks for offset 250, but content 500 wide allows only 200.
    const double x = std::clamp(frame.center().x() - width() / 2.0, 0.0, maxX);
    // A difference of half a pixel or less does not start a scroll.
    if (std::abs(x - contentOffset().x()) > 0.5) {
        setContentOffset(QPointF(x, 0), animated);
    }
}

QString CategoryTitleView::accessibleText() const {
    return accessibleName().isEmpty() ? QStringLiteral("分类") : accessibleName();
}

// The index must be below accessibleItemCount(). Frames are in content coordinates, so the scroll
// offset is taken off to get the place within the bar.
PaintedAccessibleSource::Item CategoryTitleView::accessibleItem(int index) const {
    const QRectF frame = titleFrame(index).translated(-contentOffset());
    return {m_titles.at(index), QAccessible::PageTab, frame.toAlignedRect(), index == m_selected, true};
}
