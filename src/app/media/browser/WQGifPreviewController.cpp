/*
 * Gives the zooming view its GIF asset on each appearance, before asking for the load, and
 * refreshes the picture when loading ends.
 */
#include "WQGifPreviewController.h"

void WQGifPreviewController::viewWillAppear(bool animated) {
    WQZoomingPreviewController::viewWillAppear(animated);
    const WQAssetPtr current = asset();
    zoomScrollView()->setAsset(current.get());
    loadAssetUnderlyingAssetIfNeeded();
    showMenuControl();
    showAssetLoadingState();
}

void WQGifPreviewController::handleWQAssetLoadingDidEndNotification(WQAsset* asset) {
    if (!asset->hasUnderlyingAsset()) {
        return;
    }
    zoomScrollView()->updateDisplayImageIfNeed();
    // Loading can end before the menu exists.
    if (menuControl()) {
        menuControl()->updateSaveBtnDisplay(true);
    }
}
