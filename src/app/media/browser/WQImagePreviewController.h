#pragma once

#include "WQZoomingPreviewController.h"

// The browser page of a still picture. It owns the full-size rules: a picture shown from its
// reduced copy offers "查看原图(size)", whose tap fetches the full-size picture with the ring;
// with the auto-load default on, the full-size picture is fetched without asking.
class WQImagePreviewController : public WQZoomingPreviewController {
    Q_OBJECT
public:
    explicit WQImagePreviewController(const WQAssetPtr& asset, QObject* parent = nullptr)
        : WQZoomingPreviewController(asset, parent) {}

    [[nodiscard]] bool autoLoadOriginPic() const { return m_autoLoadOriginPic; }
    void playMenuDidClickDownloadBtn() override;
    [[nodiscard]] bool shouldAutorotate() const override { return true; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void handleWQAssetLoadingDidEndNotification(WQAsset* asset) override;

private:
    bool m_autoLoadOriginPic = false;
};
