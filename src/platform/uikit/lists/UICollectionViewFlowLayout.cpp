/*
 * Computes every frame of a flow layout once, in prepareLayout, and answers later queries from the
 * stored result. A running offset v moves through each section's header, insets, lines of items
 * and footer, while place() appends each frame to m_placed. The index tables map a section or item
 * to its position in that list, and m_endsSoFar lets a rectangle query skip the elements before
 * it. Queries therefore reflect the view size, data source and delegate answers of the last
 * prepareLayout, which must run again when these change.
 */
#include "UICollectionViewFlowLayout.h"

#include "UICollectionView.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"

#include <algorithm>

namespace {

// The flow is computed along a line (u) and across lines (v); for a vertical flow u is x.
struct Axes {
    bool vertical;
    [[nodiscard]] double u(QSizeF s) const { return vertical ? s.width() : s.height(); }
    [[nodiscard]] double v(QSizeF s) const { return vertical ? s.height() : s.width(); }
    // For u 10, v 40 and lengths 90 and 50, a vertical flow gives x 10, y 40, 90 by 50; a
    // horizontal one gives x 40, y 10, 50 by 90.
    [[nodiscard]] QRectF rect(double u, double v, double uLength, double vLength) const {
        return vertical ? QRectF(u, v, uLength, vLength) : QRectF(v, u, vLength, uLength);
    }
    // Insets: before and after along the line, before and after across lines.
    [[nodiscard]] double uBefore(const UIEdgeInsets& i) const { return vertical ? i.left : i.top; }
    [[nodiscard]] double uAfter(const UIEdgeInsets& i) const { return vertical ? i.right : i.bottom; }
    [[nodiscard]] double vBefore(const UIEdgeInsets& i) const { return vertical ? i.top : i.left; }
    [[nodiscard]] double vAfter(const UIEdgeInsets& i) const { return vertical ? i.bottom : i.right; }
};

} // namespace

// Returns one offset per length, measured from the leading inset rather than from the edge of the
// view.
std::vector<double> UICollectionViewFlowLayout::arrangeLine(const std::vector<double>& lengths,
                                                            double available, double spacing) const {
    std::vector<double> positions;
    positions.reserve(lengths.size());
    double total = 0;
    for (double length : lengths) {
        total += length;
    }
    if (lengths.size() == 1) {
        // A lone item is centred, 100 in 300 starting at 100; one longer than the line starts at 0
        // instead of a negative offset.
        positions.push_back(std::max(0.0, (available - total) / 2.0));
        return positions;
    }
    // Free space is shared between the items, never below the minimum: three items of 90 in 300
    // with spacing 10 get a gap of 15 and start at 0, 105 and 210.
    const double gap = std::max(spacing, (available - total) / double(lengths.size() - 1));
    double at = 0;
    for (double length : lengths) {
        positions.push_back(at);
        at += length + gap;
    }
    return positions;
}

// m_placed and m_endsSoFar must grow together, since an index found in one is used in the other.
void UICollectionViewFlowLayout::place(const UICollectionViewLayoutAttributes& attributes) {
    Placed placed{attributes, scrollStart(attributes.frame), scrollEnd(attributes.frame)};
    const double endSoFar = m_endsSoFar.empty() ? placed.end : std::max(m_endsSoFar.back(), placed.end);
    m_placed.push_back(placed);
    m_endsSoFar.push_back(endSoFar);
}

double UICollectionViewFlowLayout::scrollStart(const QRectF& rect) const {
    return m_direction == UICollectionViewScrollDirection::Vertical ? rect.top() : rect.left();
}

// QRectF's bottom and right are position plus length, so an element's end equals the start of one
// that touches it.
double UICollectionViewFlowLayout::scrollEnd(const QRectF& rect) const {
    return m_direction == UICollectionViewScrollDirection::Vertical ? rect.bottom() : rect.right();
}

void UICollectionViewFlowLayout::prepareLayout(UICollectionView* collectionView) {
    m_placed.clear();
    m_endsSoFar.clear();
    m_itemIndex.clear();
    m_headerIndex.clear();
    m_footerIndex.clear();
    const Axes axes{m_direction == UICollectionViewScrollDirection::Vertical};
    const QSizeF bounds = collectionView->size();
    const double lineLength = axes.u(bounds);
    UICollectionViewDataSource* dataSource = collectionView->dataSource();
    UICollectionViewDelegate* delegate = collectionView->delegate();
    // Without a data source there are no sections, so the loop below never uses the null pointer.
    const int sections =
        dataSource ? std::max(0, dataSource->numberOfSectionsInCollectionView(collectionView)) : 0;
    m_itemIndex.resize(size_t(sections));
    m_headerIndex.assign(size_t(sections), -1);
    m_footerIndex.assign(size_t(sections), -1);
    double v = 0;
    for (int s = 0; s < sections; ++s) {
        const UIEdgeInsets inset =
            (delegate ? delegate->insetForSectionAtIndex(collectionView, s) : std::nullopt)
                .value_or(m_sectionInset);
        double lineSpacing = delegate ? delegate->minimumLineSpacingForSectionAtIndex(collectionView, s) : -1;
        lineSpacing = lineSpacing >= 0 ? lineSpacing : m_lineSpacing;
        double itemSpacing =
            delegate ? delegate->minimumInteritemSpacingForSectionAtIndex(collectionView, s) : -1;
        itemSpacing = itemSpacing >= 0 ? itemSpacing : m_interitemSpacing;
        auto supplementary = [&](const QString& kind, QSizeF reference, std::vector<int>& index) {
            const double length = axes.v(reference);
            // No thickness means no element: the index stays -1, which the lookup reports as
            // nullopt.
            if (length <= 0) {
                return;
            }
            // Taken before place() appends, when the list's size is the position the new element
            // will get.
            index[size_t(s)] = int(m_placed.size());
            place({{s, 0}, axes.rect(0, v, lineLength, length), kind});
            v += length;
        };
        QSizeF header =
            delegate ? delegate->referenceSizeForHeaderInSection(collectionView, s) : QSizeF(-1, -1);
        supplementary(UICollectionElementKindSectionHeader, header.width() < 0 ? m_headerSize : header,
                      m_headerIndex);
        v += axes.vBefore(inset);
        const double available = lineLength - axes.uBefore(inset) - axes.uAfter(inset);
        const int items = std::max(0, dataSource->numberOfItemsInSection(collectionView, s));
        m_itemIndex[size_t(s)].assign(size_t(items), -1);
        std::vector<QSizeF> sizes(static_cast<size_t>(items));
        for (int i = 0; i < items; ++i) {
            const QSizeF asked =
                delegate ? delegate->sizeForItemAtIndexPath(collectionView, {s, i}) : QSizeF();
            sizes[size_t(i)] = asked.isValid() && !asked.isEmpty() ? asked : m_itemSize;
        }
        int first = 0;
        bool firstLine = true;
        double lineGap = -1; // the gap between items of the line above, once one had two
        while (first < items) {
            // Fill the line: at least one item, more while they fit with the minimum spacing.
            int last = first;
            double used = axes.u(sizes[size_t(first)]);
            // The first item is accepted without a test, so an oversized one gets its own line and
            // the loop still advances. With 300 available, items of 90 and spacing 10, the line
            // grows to 190 and 290, and a fourth item would need 390. The tiny tolerance keeps
            // rounding from pushing out an exact fit.
            while (last + 1 < items &&
                   used + itemSpacing + axes.u(sizes[size_t(last) + 1]) <= available + 1e-9) {
                ++last;
                used += itemSpacing + axes.u(sizes[size_t(last)]);
            }
            if (!firstLine) {
                v += lineSpacing;
            }
            firstLine = false;
            std::vector<double> lengths;
            double lineThickness = 0;
            for (int i = first; i <= last; ++i) {
                lengths.push_back(axes.u(sizes[size_t(i)]));
                lineThickness = std::max(lineThickness, axes.v(sizes[size_t(i)]));
            }
            std::vector<double> positions = arrangeLine(lengths, available, itemSpacing);
            // The section's last line, when it is not its only one, keeps the gap of the line
            // above from the leading edge, as the platform does, instead of spreading its items.
            if (last == items - 1 && lineGap >= 0) {
                double at = 0;
                for (size_t k = 0; k < lengths.size(); ++k) {
                    positions[k] = at;
                    at += lengths[k] + lineGap;
                }
            } else if (lengths.size() > 1) {
                // Measured from the actual positions; a line with one item leaves an earlier
                // line's gap in force.
                lineGap = positions[1] - positions[0] - lengths[0];
            }
            for (int i = first; i <= last; ++i) {
                const QSizeF size = sizes[size_t(i)];
                const double u = axes.uBefore(inset) + positions[size_t(i - first)];
                // Thinner items are centred across the line: one of 30 in a line of 50 starts 10
                // in.
                const double across = v + (lineThickness - axes.v(size)) / 2.0;
                m_itemIndex[size_t(s)][size_t(i)] = int(m_placed.size());
                place({{s, i}, axes.rect(u, across, axes.u(size), axes.v(size)), QString()});
            }
            v += lineThickness;
            first = last + 1;
        }
        v += axes.vAfter(inset);
        QSizeF footer =
            delegate ? delegate->referenceSizeForFooterInSection(collectionView, s) : QSizeF(-1, -1);
        supplementary(UICollectionElementKindSectionFooter, footer.width() < 0 ? m_footerSize : footer,
                      m_footerIndex);
    }
    // A header of 40, insets of 10 before and after, and two lines of 50 with spacing 8 add up to
    // 168. A section without items still contributes its header, insets and footer.
    m_contentSize = axes.vertical ? QSizeF(bounds.width(), v) : QSizeF(v, bounds.height());
}

std::vector<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForElementsInRect(const QRectF& rect) const {
    std::vector<UICollectionViewLayoutAttributes> found;
    const double start = scrollStart(rect);
    const double end = scrollEnd(rect);
    // Ends alone are not sorted: centred items of 100 and 20 in one line end at 100 and 60. Their
    // running maximum, 100 and 100, never decreases, so a binary search works, and everything
    // before the found index ends at or before the rectangle's start.
    auto it = std::upper_bound(m_endsSoFar.begin(), m_endsSoFar.end(), start);
    for (size_t i = size_t(it - m_endsSoFar.begin()); i < m_placed.size() && m_placed[i].start < end; ++i) {
        // The range can still hold elements that end before the rectangle or lie beside it on the
        // other axis.
        if (m_placed[i].attributes.frame.intersects(rect)) {
            found.push_back(m_placed[i].attributes);
        }
    }
    return found;
}

std::optional<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section < 0 || indexPath.section >= int(m_itemIndex.size())) {
        return std::nullopt;
    }
    const auto& items = m_itemIndex[size_t(indexPath.section)];
    if (indexPath.item() < 0 || indexPath.item() >= int(items.size())) {
        return std::nullopt;
    }
    // prepareLayout puts every item on some line, so no -1 is left in the table here.
    return m_placed[size_t(items[size_t(indexPath.item())])].attributes;
}

std::optional<UICollectionViewLayoutAttributes>
UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(const QString& kind,
                                                                       const IndexPath& indexPath) const {
    // Any kind other than the header's is looked up as a footer, and only the section of the index
    // path matters.
    const auto& index = kind == UICollectionElementKindSectionHeader ? m_headerIndex : m_footerIndex;
    if (indexPath.section < 0 || indexPath.section >= int(index.size()) ||
        index[size_t(indexPath.section)] < 0) {
        return std::nullopt;
    }
    return m_placed[size_t(index[size_t(indexPath.section)])].attributes;
}
