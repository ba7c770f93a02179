#pragma once

#include "RVAlbumItem.h"

// The grid screen, handed the album the user chose.
class RVPhotoPickerAlbumListDelegate {
public:
    virtual ~RVPhotoPickerAlbumListDelegate() = default;
    virtual void didAlbumListSelectAlbum(const RVAlbumItemPtr& album) = 0;
};
