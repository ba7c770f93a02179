#pragma once

#include "PhotoAsset.h"
#include "PhotoImageManager.h"

#include <QObject>

#include <optional>

class RVButton;
class UIImageView;
class UIViewController;
class WQMT_InputBarController;
class WQMT_ScrollViewController;

// The chat's offer of the newest library photo, taken in the last 30 minutes, above the more
// panel while the panel is up; a tap opens it in the preview, whose send goes through the input
// bar's picker results. A part of the chat screen, laid over its view.
class WQChatRecentPhotoOffer : public QObject {
    Q_OBJECT
public:
    WQChatRecentPhotoOffer(UIViewController* screen, WQMT_ScrollViewController* container,
                           WQMT_InputBarController* inputBar);

    // Builds the offer, hidden, beside the input bar; once.
    void create();
    [[nodiscard]] RVButton* sendImageForecastBackground() const { return m_sendImageForecastBackground; }
    [[nodiscard]] UIImageView* sendImageForecastImageView() const { return m_sendImageForecastImageView; }
    // Shows the newest library photo when it is recent (panel shown) or hides the offer.
    void readNewestPhoto(bool hidden);
    // Fades the offer out; a picture still being read does not bring it back.
    void hide();
    [[nodiscard]] const std::optional<PhotoAsset>& topAsset() const { return m_topAsset; }

    // The newest library photo is offered while it is younger than this.
    static constexpr qint64 kRecentPhotoSeconds = 1800;
    static constexpr int kRecentPhotoSide = 140;

private:
    void openPreview();

    UIViewController* m_screen;
    WQMT_ScrollViewController* m_container;
    WQMT_InputBarController* m_inputBar;
    RVButton* m_sendImageForecastBackground = nullptr;
    UIImageView* m_sendImageForecastImageView = nullptr;
    bool m_assetShouldDisplay = false;
    std::optional<PhotoAsset> m_topAsset;
    PhotoImageManager::RequestId m_topAssetRequest = 0; // only the latest read may show the offer
};
