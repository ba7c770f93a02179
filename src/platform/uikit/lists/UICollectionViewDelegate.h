/*
 * Adds selection, display and flow layout questions to the scroll callbacks it inherits, with
 * defaults that leave the layout's own values in force. The flow layout asks its questions from
 * prepareLayout, the size once per item and the others once per section. It stores the resulting
 * frames, so a changed answer has no effect on them until the layout is prepared again.
 */
#pragma once

#include "IndexPath.h"
#include "UIEdgeInsets.h"
#include "UIScrollViewDelegate.h"

#include <QSizeF>

#include <optional>

class UICollectionView;
class UICollectionViewCell;

// Selection and display callbacks, and the per-item answers a flow layout asks for. Every
// operation is optional; an empty size, a negative spacing or a nullopt inset means "use the
// layout's own value".
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool shouldSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(indexPath);
        return true;
    }
    virtual void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(indexPath);
    }
    virtual void didDeselectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(indexPath);
    }
    virtual void willDisplayCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                                 const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }
    virtual void didEndDisplayingCell(UICollectionView* collectionView, UICollectionViewCell* cell,
                                      const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }

    // Flow layout.
    virtual QSizeF sizeForItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(indexPath);
        // A default QSizeF is -1 by -1; the flow layout uses its own item size when either side is
        // zero or less.
        return {};
    }
    virtual std::optional<UIEdgeInsets> insetForSectionAtIndex(UICollectionView* collectionView,
                                                               int section) {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        return std::nullopt;
    }
    virtual double minimumLineSpacingForSectionAtIndex(UICollectionView* collectionView, int section) {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        // Zero is a real answer that puts lines edge to edge, so only a negative value can mean
        // "not answered".
        return -1;
    }
    virtual double minimumInteritemSpacingForSectionAtIndex(UICollectionView* collectionView, int section) {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        return -1;
    }
    virtual QSizeF referenceSizeForHeaderInSection(UICollectionView* collectionView, int section) {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        // The flow layout tests only the width for a negative value, so {0, 0} means no header
        // rather than the default one. In a vertical flow the height sets the thickness, and the
        // header spans the whole line whatever its width.
        return {-1, -1};
    }
    virtual QSizeF referenceSizeForFooterInSection(UICollectionView* collectionView, int section) {
        Q_UNUSED(collectionView);
        Q_UNUSED(section);
        return {-1, -1};
    }
};
