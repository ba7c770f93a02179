/*
 * Runs a still picture's page, deciding when the full-size button shows. Each appearance resets
 * the zooming view and the button, then requests the data; the end of a load decides the button
 * again. The auto-load default is read once, when the view loads, so a later change does not reach
 * this page.
 */
#include "WQImagePreviewController.h"

#include "UserDefaults.h"

namespace {

const QString kAutoLoadOriginKey = QStringLiteral("WQuserDefaultsKeyOfReviewPicAutoLoadOriginState");

} // namespace

void WQImagePreviewController::viewDidLoad() {
    WQZoomingPreviewController::viewDidLoad();
    m_autoLoadOriginPic = UserDefaults::standard().boolForKey(kAutoLoadOriginKey);
    zoomScrollView()->setAsset(asset().get());
}

void WQImagePreviewController::viewWillAppear(bool animated) {
    WQZoomingPreviewController::viewWillAppear(animated);
    const WQAssetPtr current = asset();
    zoomScrollView()->prepareForReuse();
    showMenuControl();
    // Hidden first, then offered again below only if a reduced copy is present and nothing is
    // loading.
    menuControl()->updateDownloadBtnDisplay(false, current ? current->fileSize().toLongLong() : 0);
    loadAssetUnderlyingAssetIfNeeded();
    const bool loading = showAssetLoadingState();
    if (current && current->hasUnderlyingAsset() && !current->showsOriginImage() && !loading) {
        menuControl()->updateDownloadBtnDisplay(true, current->fileSize().toLongLong());
    }
}

void WQImagePreviewController::handleWQAssetLoadingDidEndNotification(WQAsset* asset) {
    if (!asset->hasUnderlyingAsset() || !isViewLoaded()) {
        return;
    }
    zoomScrollView()->updateDisplayImageIfNeed();
    if (!menuControl()) {
        return;
    }
    menuControl()->updateSaveBtnDisplay(true);
    // Three outcomes: full size is shown, so no button; auto-load fetches it; otherwise the button
    // offers it with its size.
    if (asset->showsOriginImage()) {
        menuControl()->updateDownloadBtnDisplay(false, 0);
    } else if (m_autoLoadOriginPic) {
        asset->performAutomaticOriginDownloadIfNeed();
    } else {
        menuControl()->updateDownloadBtnDisplay(true, asset->fileSize().toLongLong());
    }
}

void WQImagePreviewController::playMenuDidClickDownloadBtn() {
    const WQAssetPtr current = asset();
    if (!current) {
        return;
    }
    if (!m_autoLoadOriginPic) {
        zoomScrollView()->showLoadingIndicator();
    }
    current->performDownloadUnderlyingOriginImageAndNotifyIfNeed();
    // Hidden at once so the fetch is not offered twice; if loading ends still on the reduced copy,
    // the handler above brings it back.
    menuControl()->updateDownloadBtnDisplay(false, 0);
}
