#pragma once

#include "UICollectionViewLayout.h"
#include "UIEdgeInsets.h"

enum class UICollectionViewScrollDirection { Vertical, Horizontal };

// Items in lines: rows that wrap downwards (vertical) or columns that wrap rightwards
// (horizontal), with section insets, spacings, and optional section headers and footers.
// Each line with several items is justified across the available length; a lone item is
// centred in its line.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    void setScrollDirection(UICollectionViewScrollDirection direction) { m_direction = direction; }
    [[nodiscard]] UICollectionViewScrollDirection scrollDirection() const { return m_direction; }
    void setItemSize(QSizeF size) { m_itemSize = size; }
    [[nodiscard]] QSizeF itemSize() const { return m_itemSize; }
    void setMinimumLineSpacing(double spacing) { m_lineSpacing = spacing; }
    [[nodiscard]] double minimumLineSpacing() const { return m_lineSpacing; }
    void setMinimumInteritemSpacing(double spacing) { m_interitemSpacing = spacing; }
    [[nodiscard]] double minimumInteritemSpacing() const { return m_interitemSpacing; }
    void setSectionInset(UIEdgeInsets inset) { m_sectionInset = inset; }
    [[nodiscard]] UIEdgeInsets sectionInset() const { return m_sectionInset; }
    void setHeaderReferenceSize(QSizeF size) { m_headerSize = size; }
    void setFooterReferenceSize(QSizeF size) { m_footerSize = size; }

    void prepareLayout(UICollectionView* collectionView) override;
    [[nodiscard]] QSizeF collectionViewContentSize() const override { return m_contentSize; }
    [[nodiscard]] std::vector<UICollectionViewLayoutAttributes>
    layoutAttributesForElementsInRect(const QRectF& rect) const override;
    [[nodiscard]] std::optional<UICollectionViewLayoutAttributes>
    layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const override;
    [[nodiscard]] std::optional<UICollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryViewOfKind(const QString& kind,
                                               const IndexPath& indexPath) const override;

protected:
    // Positions along the line for items of the given lengths, starting at 0 within a line of
    // `available` length. The base justifies; the left-aligned layout packs from the start.
    [[nodiscard]] virtual std::vector<double> arrangeLine(const std::vector<double>& lengths,
                                                          double available, double spacing) const;

private:
    struct Placed {
        UICollectionViewLayoutAttributes attributes;
        double start = 0; // along the scroll axis
        double end = 0;
    };

    void place(const UICollectionViewLayoutAttributes& attributes);
    [[nodiscard]] double scrollStart(const QRectF& rect) const;
    [[nodiscard]] double scrollEnd(const QRectF& rect) const;

    UICollectionViewScrollDirection m_direction = UICollectionViewScrollDirection::Vertical;
    QSizeF m_itemSize{50, 50};
    double m_lineSpacing = 10;
    double m_interitemSpacing = 10;
    UIEdgeInsets m_sectionInset;
    QSizeF m_headerSize{0, 0};
    QSizeF m_footerSize{0, 0};

    QSizeF m_contentSize;
    std::vector<Placed> m_placed;              // in scroll order
    std::vector<double> m_endsSoFar;           // the largest end among m_placed[0..i]
    std::vector<std::vector<int>> m_itemIndex; // section -> item -> index in m_placed
    std::vector<int> m_headerIndex;
    std::vector<int> m_footerIndex;
};
