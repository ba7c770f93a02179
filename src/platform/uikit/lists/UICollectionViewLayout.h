#pragma once

#include "IndexPath.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class UICollectionView;

inline const QString UICollectionElementKindSectionHeader =
    QStringLiteral("UICollectionElementKindSectionHeader");
inline const QString UICollectionElementKindSectionFooter =
    QStringLiteral("UICollectionElementKindSectionFooter");

// Where one element of a collection view goes. An empty kind means an item cell.
struct UICollectionViewLayoutAttributes {
    IndexPath indexPath;
    QRectF frame;
    QString representedElementKind;

    [[nodiscard]] bool isCell() const { return representedElementKind.isEmpty(); }
};

// Places the elements of a collection view. prepareLayout runs on every reload and size change.
class UICollectionViewLayout {
public:
    virtual ~UICollectionViewLayout() = default;
    virtual void prepareLayout(UICollectionView* collectionView) = 0;
    [[nodiscard]] virtual QSizeF collectionViewContentSize() const = 0;
    [[nodiscard]] virtual std::vector<UICollectionViewLayoutAttributes>
    layoutAttributesForElementsInRect(const QRectF& rect) const = 0;
    [[nodiscard]] virtual std::optional<UICollectionViewLayoutAttributes>
    layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) const = 0;
    [[nodiscard]] virtual std::optional<UICollectionViewLayoutAttributes>
    layoutAttributesForSupplementaryViewOfKind(const QString& kind, const IndexPath& indexPath) const {
        Q_UNUSED(kind);
        Q_UNUSED(indexPath);
        return std::nullopt;
    }
};
