#pragma once

#include "WQAsset.h"

class WQPreviewController;

// Chooses the page class for an asset: picture, GIF, video, or a plain page for anything else.
class WQPreviewControllerFactory {
public:
    [[nodiscard]] static WQPreviewController* previewControllerWithAsset(const WQAssetPtr& asset);
};
