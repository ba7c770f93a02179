#pragma once

#include "AudioSession.h"
#include "UIViewController.h"
#include "WQAssetsDataSource.h"
#include "WQBrowserContainerScreen.h"
#include "WQNavigationController.h"
#include "WQPageViewController.h"

#include <QPointer>

#include <optional>

class WQPreviewController;

// The full-screen media browser of a chat: one page per picture, GIF or video, paged sideways;
// the neighbours of a loaded page load ahead (one, then two on each side) when the platform
// server holds them (one elsewhere waits for "点击加载" on its page, as its bubble does), full-size
// pictures may load by themselves (auto-load default), and the push and pop zoom between the
// bubble's picture and the page's. The page it opens on is the one the person opened.
class WQBrowserContainerController : public UIViewController,
                                     public WQBrowserContainerScreen,
                                     public WQNavigationController,
                                     private WQPageViewControllerDataSource,
                                     private WQPageViewControllerDelegate {
    Q_OBJECT
public:
    explicit WQBrowserContainerController(const QList<WQAssetPtr>& assets = {}, qint64 initialIndex = 0,
                                          bool muted = false, QObject* parent = nullptr);
    ~WQBrowserContainerController() override;

    // Registers "WQBrowserContainerController" with the screen registry.
    static void registerScreen();

    // From the chat's messages (the interface the bubbles open it through).
    void setAssets(const QList<WQBrowserAssetSource>& assets, int initialIndex) override;
    void setAssetList(const QList<WQAssetPtr>& assets, qint64 initialIndex);
    void setFromType(int fromType) override;
    void setChatType(qint64 chatType) override;
    void setChatId(qint64 chatId) override;
    void setMuted(bool muted) override { m_muted = muted; }

    [[nodiscard]] const WQAssetsDataSource& assetsDataSource() const { return m_assetsDataSource; }
    [[nodiscard]] qint64 currentIndex() const { return m_currentIndex; }
    [[nodiscard]] WQPreviewController* currentPreviewCtl() const;
    [[nodiscard]] WQPageViewController* pageViewController() const { return m_pageViewController; }
    [[nodiscard]] bool autoLoadOriginPic() const { return m_autoLoadOriginPic; }
    [[nodiscard]] bool transitionInProgress() const { return m_transitionInProgress; }

    void setCurrentlyDisplayedViewController(WQPreviewController* page, bool animated);
    [[nodiscard]] WQPreviewController* previewControllerForAsset(const WQAssetPtr& asset);
    void preloadAssetsByIndex(qint64 index);
    void deleteCurrentPage();
    void saveToAlbumHandleDispatch();

    std::shared_ptr<UIViewControllerAnimatedTransitioning>
    animationTransitionOperation(UINavigationControllerOperation operation, UIViewController* from,
                                 UIViewController* to) override;

    [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }
    [[nodiscard]] bool shouldAutorotate() const override;
    [[nodiscard]] int supportedInterfaceOrientations() const override;
    [[nodiscard]] QList<UIViewController*> childViewControllersForAppearance() const override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupPageViewController();
    void handleWQAssetLoadingDidEndNotification(WQAsset* asset);
    void configurePage(WQPreviewController* page);
    void configAudioSessionIfNeed();
    void resetAudioSessionIfNeed();
    [[nodiscard]] qint64 indexOfPage(UIViewController* page) const;

    UIViewController* viewControllerBefore(WQPageViewController* pager, UIViewController* page) override;
    UIViewController* viewControllerAfter(WQPageViewController* pager, UIViewController* page) override;
    void willTransitionToViewController(WQPageViewController* pager, UIViewController* pending) override;
    void didFinishAnimating(WQPageViewController* pager, bool finished, UIViewController* previous,
                            bool completed) override;

    WQPageViewController* m_pageViewController = nullptr;
    WQAssetsDataSource m_assetsDataSource;
    qint64 m_currentIndex = 0;
    qint64 m_lastPendingIndex = 0;
    bool m_muted = false;
    bool m_autoLoadOriginPic = false;
    bool m_transitionInProgress = false;
    qint64 m_fromType = 0;
    qint64 m_chatType = 0;
    qint64 m_chatId = 0;
    // The opening page's bubble centre in its window when the browser was given its assets.
    std::optional<QPointF> m_openingCenterInWindow;
    // The category found before the first video page; set, voice playback was stopped once.
    std::optional<AudioSession::Category> m_preAudioCategory;
};
