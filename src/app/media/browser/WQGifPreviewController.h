#pragma once

#include "WQZoomingPreviewController.h"

// The browser page of a GIF: it plays in the zooming area once its data has loaded.
class WQGifPreviewController : public WQZoomingPreviewController {
    Q_OBJECT
public:
    explicit WQGifPreviewController(const WQAssetPtr& asset, QObject* parent = nullptr)
        : WQZoomingPreviewController(asset, parent) {}

protected:
    void viewWillAppear(bool animated) override;
    void handleWQAssetLoadingDidEndNotification(WQAsset* asset) override;
};
