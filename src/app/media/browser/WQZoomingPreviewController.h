#pragma once

#include "RVImageDisplayMenuView.h"
#include "WQPreviewController.h"
#include "WQZoomingScrollView.h"

#include <QPointer>

#include <memory>

class RVSafeTimer;

// What the picture and GIF pages share: the zooming picture area filling the page, the menu
// bar over the bottom that hides itself 5 s after each show (not while one of its buttons has
// the focus or its sheet shows; a Tab shows it again), leaving on a single tap and the share
// sheet on a long press of a loaded asset.
class WQZoomingPreviewController : public WQPreviewController,
                                   public WQZoomingScrollViewDelegate,
                                   public RVImageDisplayMenuViewDelegate {
    Q_OBJECT
public:
    explicit WQZoomingPreviewController(const WQAssetPtr& asset, QObject* parent = nullptr);
    ~WQZoomingPreviewController() override;

    // Stores a different asset and starts its loading when it has nothing loaded.
    void setAsset(const WQAssetPtr& asset) override;
    [[nodiscard]] QWidget* assetPreviewView() const override;
    [[nodiscard]] WQZoomingScrollView* zoomScrollView() const { return m_zoomScrollView; }
    [[nodiscard]] RVImageDisplayMenuView* menuControl() const { return m_menuControl; }

    void loadAssetUnderlyingAssetIfNeeded();
    void showMenuControl();
    // Hides the bar, or, while one of its buttons has the focus or the share sheet shows, tries
    // again kMenuHideSeconds later.
    void hideMenuControl();

    static constexpr double kMenuHideSeconds = 5.0;

    void zoomScrollViewDidSingleTaped(WQZoomingScrollView* view) override;
    void zoomScrollViewDidLongPressed(WQZoomingScrollView* view) override;
    void playMenuDidClickSaveBtn() override;
    void playMenuDidClickListBtn() override {}
    void playMenuDidClickMoreBtn() override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // The page's own asset finished a load.
    virtual void handleWQAssetLoadingDidEndNotification(WQAsset* asset) = 0;
    // The save button and the spinner follow whether the page's asset is still loading; returns
    // whether it is.
    bool showAssetLoadingState();
    void tapToLoadDidStartLoading() override;
    void shareSheetDidDisappear() override;

private:
    void scheduleMenuHide();

    WQZoomingScrollView* m_zoomScrollView = nullptr;
    RVImageDisplayMenuView* m_menuControl = nullptr;
    std::unique_ptr<RVSafeTimer> m_playControlTimer;
};
