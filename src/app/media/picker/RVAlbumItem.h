#pragma once

#include "PhotoAsset.h"
#include "PhotoFetchResult.h"

#include <QString>

#include <memory>
#include <optional>

// One album of the picker: its title, its assets and the cover the album list shows.
struct RVAlbumItem {
    QString albumName;
    qint64 count = 0;
    std::optional<PhotoAsset> asset; // the cover; set by the album list
    PhotoFetchResult result;
    qint64 index = 0;
    qint64 selectedCount = 0; // not maintained
};

using RVAlbumItemPtr = std::shared_ptr<RVAlbumItem>;
