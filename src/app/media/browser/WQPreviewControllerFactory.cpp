/*
 * Makes a new page of the class that fits the asset's type and returns it to the caller; a null
 * asset counts as None and gets the plain base page.
 */
#include "WQPreviewControllerFactory.h"

#include "WQGifPreviewController.h"
#include "WQImagePreviewController.h"
#include "WQVideoPreviewController.h"

WQPreviewController* WQPreviewControllerFactory::previewControllerWithAsset(const WQAssetPtr& asset) {
    switch (asset ? asset->type() : WQAsset::None) {
    case WQAsset::Picture:
        return new WQImagePreviewController(asset);
    case WQAsset::Gif:
        return new WQGifPreviewController(asset);
    case WQAsset::Video:
        return new WQVideoPreviewController(asset);
    default:
        return new WQPreviewController(asset);
    }
}
