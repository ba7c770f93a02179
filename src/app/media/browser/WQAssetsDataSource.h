#pragma once

#include "WQAsset.h"

#include <QList>

// The ordered assets the browser pages through.
class WQAssetsDataSource {
public:
    explicit WQAssetsDataSource(const QList<WQAssetPtr>& assets = {}) : m_assets(assets) {}

    // Puts the assets in front, in their order.
    void insertAssets(const QList<WQAssetPtr>& assets);
    // Removes the asset when the index is inside the list; true while assets remain.
    bool deleteAssetAtIndex(qint64 index);
    [[nodiscard]] qint64 numberOfAssets() const { return m_assets.size(); }
    // Null outside the list.
    [[nodiscard]] WQAssetPtr assetAtIndex(qint64 index) const;
    // -1 when absent.
    [[nodiscard]] qint64 indexOfAsset(const WQAsset* asset) const;
    [[nodiscard]] bool containAasset(const WQAsset* asset) const { return indexOfAsset(asset) >= 0; }
    [[nodiscard]] const QList<WQAssetPtr>& assets() const { return m_assets; }

private:
    QList<WQAssetPtr> m_assets;
};
