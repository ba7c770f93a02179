#include "WQGifPreviewController.h"

void WQGifPreviewController::viewWillAppear(bool animated) {
    WQZoomingPreviewController::viewWillAppear(animated);
    const WQAssetPtr current = asset();
    zoomScrollView()->setAsset(current.get());
    loadAssetUnderlyingAssetIfNeeded();
    showMenuControl();
    const bool loading = current && current->loadingInProgress();
    menuControl()->updateSaveBtnDisplay(!loading);
    if (loading) {
        zoomScrollView()->showLoadingIndicator();
    } else {
        zoomScrollView()->hideLoadingIndicator();
    }
}

void WQGifPreviewController::handleWQAssetLoadingDidEndNotification(WQAsset* asset) {
    if (!asset->hasUnderlyingAsset()) {
        return;
    }
    zoomScrollView()->updateDisplayImageIfNeed();
    if (menuControl()) {
        menuControl()->updateSaveBtnDisplay(true);
    }
}
