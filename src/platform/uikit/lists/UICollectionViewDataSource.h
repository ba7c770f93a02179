/*
 * Interface that supplies the section and item counts and the widgets to show; the flow layout
 * reads the counts during prepareLayout and builds its index tables from them.
 */
#pragma once

#include "IndexPath.h"

#include <QString>

class UICollectionReusableView;
class UICollectionView;
class UICollectionViewCell;

// What a collection view shows. numberOfItemsInSection and cellForItemAtIndexPath are required.
class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(UICollectionView* collectionView) {
        Q_UNUSED(collectionView);
        // One section unless overridden, so a flat list needs only the two required methods.
        return 1;
    }
    // The flow layout calls this once per section in each prepareLayout and treats a negative
    // count as zero.
    virtual int numberOfItemsInSection(UICollectionView* collectionView, int section) = 0;
    virtual UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                         const IndexPath& indexPath) = 0;
    // Headers and footers (kind UICollectionElementKindSectionHeader or ...Footer); indexPath.item is 0.
    virtual UICollectionReusableView* viewForSupplementaryElementOfKind(UICollectionView* collectionView,
                                                                        const QString& kind,
                                                                        const IndexPath& indexPath) {
        Q_UNUSED(collectionView);
        Q_UNUSED(kind);
        Q_UNUSED(indexPath);
        return nullptr;
    }
};
