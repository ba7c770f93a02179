/*
 * Edits and searches the browser's ordered list of shared assets. A position outside the list
 * removes nothing and gives null, and an asset is found by its address, so two assets of one URL
 * stay distinct.
 */
#include "WQAssetsDataSource.h"

void WQAssetsDataSource::insertAssets(const QList<WQAssetPtr>& assets) {
    m_assets = assets + m_assets;
}

bool WQAssetsDataSource::deleteAssetAtIndex(qint64 index) {
    if (index >= 0 && index < m_assets.size()) {
        m_assets.removeAt(index);
    }
    return !m_assets.isEmpty();
}

WQAssetPtr WQAssetsDataSource::assetAtIndex(qint64 index) const {
    return index >= 0 && index < m_assets.size() ? m_assets.at(index) : nullptr;
}

qint64 WQAssetsDataSource::indexOfAsset(const WQAsset* asset) const {
    for (qsizetype i = 0; i < m_assets.size(); ++i) {
        if (m_assets.at(i).get() == asset) {
            return i;
        }
    }
    return -1;
}
