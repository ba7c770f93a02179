/*
 * Runs a pager over a list of media assets and builds a preview page when the pager or a jump
 * needs one. A page's place is found by looking its asset up in the list, so its neighbours follow
 * the list as it stands. Swipes and jumps share one in-progress flag, which refuses a jump while
 * another change runs, and the current index moves only once a swipe is completed. When the
 * current asset stops loading, its neighbours are loaded. Making pages also switches the audio
 * session for video, and the destructor puts it back.
 */
#include "WQBrowserContainerController.h"

#include "AudioSession.h"
#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageLoader.h"
#include "MemoryRelease.h"
#include "NotificationCenter.h"
#include "RVAudioPlayer.h"
#include "RVControllerPushHelper.h"
#include "RVMessageItem.h"
#include "RVScreenRegistry.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UserDefaults.h"
#include "WQControllerTransitionAnimator.h"
#include "WQNavigationControllerDelegate.h"
#include "WQPreviewController.h"
#include "WQPreviewControllerFactory.h"
#include "WQTranslationScaleTransitionAnimator.h"
#include "WQVideoPreviewController.h"

#include <QWidget>

namespace {

const QString kAutoLoadOriginKey = QStringLiteral("WQuserDefaultsKeyOfReviewPicAutoLoadOriginState");
constexpr double kInterPageSpacing = 8;

} // namespace

WQBrowserContainerController::WQBrowserContainerController(const QList<WQAssetPtr>& assets,
                                                           qint64 initialIndex, bool muted, QObject* parent)
    : UIViewController(parent), m_muted(muted) {
    // The load-end handler tests this stored flag, not the setting itself.
    m_autoLoadOriginPic = UserDefaults::standard().boolForKey(kAutoLoadOriginKey);
    setPrefersNavigationBarHidden(true);
    setInteractivePopDisabled(true);
    setHidesBottomBarWhenPushed(true);
    m_pageViewController = new WQPageViewController(kInterPageSpacing);
    m_pageViewController->setDataSource(this);
    m_pageViewController->setDelegate(this);
    NotificationCenter::defaultCenter().addObserver(
        WQAssetLoadingDidEndNotification, this, [this](const Notification& note) {
            if (WQAsset* asset = WQAsset::fromNotificationObject(note.object)) {
                handleWQAssetLoadingDidEndNotification(asset);
            }
        });
    // This controller is not on a navigation stack while it is being built, so the navigation
    // controller is taken from the screen now on display. Either may be absent.
    if (UIViewController* shown = RVControllerPushHelper::getCurrentDisplayCtl()) {
        if (UINavigationController* navigation = shown->navigationController()) {
            navigation->setDelegate(WQNavigationControllerDelegate::defaultDelegate());
        }
    }
    // Comes last because it builds the first page, which uses the muted flag and ends up in the
    // pager made above. An empty list shows no page.
    setAssetList(assets, initialIndex);
}

// The pager was given this object as data source and delegate, so both are cleared before it goes
// and no callback reaches a destroyed controller.
WQBrowserContainerController::~WQBrowserContainerController() {
    m_pageViewController->setDataSource(nullptr);
    m_pageViewController->setDelegate(nullptr);
    resetAudioSessionIfNeed();
    // The pages' pictures are freed after this body, with the members and child widgets.
    memory_release::returnFreedMemorySoon();
}

void WQBrowserContainerController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("WQBrowserContainerController"),
        [](const QString&) { return new WQBrowserContainerController(); }, false);
}

void WQBrowserContainerController::setAssets(const QList<WQBrowserAssetSource>& sources, int initialIndex) {
    QList<WQAssetPtr> assets;
    for (const WQBrowserAssetSource& source : sources) {
        if (!source.message) {
            continue;
        }
        WQAssetPtr asset = WQAsset::assetWithMessage(*source.message);
        if (source.fromView) {
            asset->setFromView(source.fromView);
        }
        // Must follow setFromView(), which takes an image view's picture as the placeholder: in
        // this order the picture given explicitly wins.
        if (!source.placeholderImage.isNull()) {
            asset->setPlaceholderImage(source.placeholderImage);
        }
        assets.append(asset);
    }
    setAssetList(assets, initialIndex);
    // The load must follow setAssetList(), which marks this asset as tapped. Started earlier, a
    // medium outside the platform server would wait for a tap.
    if (WQAssetPtr first = m_assetsDataSource.assetAtIndex(initialIndex)) {
        first->loadUnderlyingAssetAndNotify();
    }
}

void WQBrowserContainerController::setAssetList(const QList<WQAssetPtr>& assets, qint64 initialIndex) {
    m_assetsDataSource = WQAssetsDataSource(assets);
    m_currentIndex = m_lastPendingIndex = initialIndex;
    m_openingCenterInWindow.reset();
    const WQAssetPtr opening = m_assetsDataSource.assetAtIndex(initialIndex);
    // The page the browser opens on is the medium the person opened; its neighbours are not.
    if (opening) {
        opening->setTapped(true);
    }
    // The asset holds the bubble only weakly, so its centre is kept as a point for the push
    // animation. A 100x60 bubble at (20, 300) in its window has its integer centre at (49, 29) and
    // gives (69, 329).
    if (QWidget* bubble = opening ? opening->fromView() : nullptr) {
        m_openingCenterInWindow = QPointF(bubble->mapTo(bubble->window(), bubble->rect().center()));
    }
    setupPageViewController();
}

void WQBrowserContainerController::setupPageViewController() {
    WQAssetPtr asset = m_assetsDataSource.assetAtIndex(m_currentIndex);
    // An index outside the list, or an empty list, leaves the pager as it is.
    if (!asset) {
        return;
    }
    // A page change asked while another runs is refused; a new list starts afresh.
    m_transitionInProgress = false;
    setCurrentlyDisplayedViewController(previewControllerForAsset(asset), false);
}

// The value is kept for pages made later, which get it in configurePage(), and is handed at once
// to the page on show. The chat type and chat id setters work the same way.
void WQBrowserContainerController::setFromType(int fromType) {
    m_fromType = fromType;
    if (WQPreviewController* page = currentPreviewCtl()) {
        page->setFromType(fromType);
    }
}

void WQBrowserContainerController::setChatType(qint64 chatType) {
    m_chatType = chatType;
    if (WQPreviewController* page = currentPreviewCtl()) {
        page->setChatType(chatType);
    }
}

void WQBrowserContainerController::setChatId(qint64 chatId) {
    m_chatId = chatId;
    if (WQPreviewController* page = currentPreviewCtl()) {
        page->setChatId(chatId);
    }
}

// Null when the pager shows nothing or a controller of another kind, so callers check it.
WQPreviewController* WQBrowserContainerController::currentPreviewCtl() const {
    return qobject_cast<WQPreviewController*>(m_pageViewController->currentViewController());
}

QList<UIViewController*> WQBrowserContainerController::childViewControllersForAppearance() const {
    return {m_pageViewController};
}

bool WQBrowserContainerController::shouldAutorotate() const {
    WQPreviewController* page = currentPreviewCtl();
    return page ? page->shouldAutorotate() : false;
}

int WQBrowserContainerController::supportedInterfaceOrientations() const {
    WQPreviewController* page = currentPreviewCtl();
    return page ? page->supportedInterfaceOrientations() : int(UIInterfaceOrientation::Portrait);
}

void WQBrowserContainerController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::black);
    addChildViewController(m_pageViewController);
    m_pageViewController->view()->setParent(view());
    // Giving a QWidget a new parent hides it, so it has to be shown again.
    m_pageViewController->view()->show();
    m_pageViewController->didMoveToParentViewController(this);
    // Called by hand so that the pager has a geometry at once, without waiting for a layout pass.
    viewDidLayoutSubviews();
}

void WQBrowserContainerController::viewDidLayoutSubviews() {
    // The pages sit inside the safe area: below the notch and above the home indicator.
    const DeviceProfile& device = DeviceProfile::current();
    // With a status bar of 44, a home indicator of 34 and a view 812 high, the pager starts at 44
    // and is 734 high. Without a home indicator both insets are 0 and it fills the view.
    const int top = device.homeIndicatorHeight > 0 ? device.statusBarHeight : 0;
    const int bottom = device.homeIndicatorHeight;
    m_pageViewController->view()->setGeometry(0, top, view()->width(), view()->height() - top - bottom);
}

void WQBrowserContainerController::viewWillDisappear(bool) {
    // A swipe cut short by leaving must not keep later page changes locked out.
    m_transitionInProgress = false;
}

void WQBrowserContainerController::configurePage(WQPreviewController* page) {
    page->setFromType(m_fromType);
    page->setChatType(m_chatType);
    page->setChatId(m_chatId);
    page->setBrowserContainerCtl(this);
}

// Takes ownership of the page: a page refused because another change runs is deleted here, so the
// caller must not use it afterwards.
void WQBrowserContainerController::setCurrentlyDisplayedViewController(WQPreviewController* page, bool) {
    if (!page || m_transitionInProgress) {
        delete page;
        return;
    }
    // Set before the task is handed over, so a second call made in between is refused instead of
    // replacing a page that is still on its way.
    m_transitionInProgress = true;
    QPointer<WQBrowserContainerController> self(this);
    dispatch::onMain([self, page] {
        // The controller may be gone when the task runs. The page has not reached the pager by
        // then, so it must be deleted here or it would leak.
        if (!self) {
            delete page;
            return;
        }
        self->m_pageViewController->setViewController(page, [self](bool finished) {
            if (self) {
                self->m_transitionInProgress = !finished;
            }
        });
    });
}

// Makes a new page at each call, and the caller has to place or delete it. A null asset gives a
// null page, which is how the pager learns that the list has ended.
WQPreviewController* WQBrowserContainerController::previewControllerForAsset(const WQAssetPtr& asset) {
    if (!asset) {
        return nullptr;
    }
    WQPreviewController* page = WQPreviewControllerFactory::previewControllerWithAsset(asset);
    configurePage(page);
    if (auto* video = qobject_cast<WQVideoPreviewController*>(page)) {
        // Also for pages made ahead of a swipe: a voice message must not play under a video.
        if (!m_preAudioCategory) {
            m_preAudioCategory = AudioSession::shared().category();
            RVAudioPlayer::stopAudio();
        }
        configAudioSessionIfNeed();
        video->setMuted(m_muted);
    } else {
        resetAudioSessionIfNeed();
    }
    return page;
}

void WQBrowserContainerController::configAudioSessionIfNeed() {
    AudioSession& session = AudioSession::shared();
    if (session.category() != AudioSession::Category::Playback) {
        session.setCategory(AudioSession::Category::Playback);
        session.setActive(true);
    }
}

void WQBrowserContainerController::resetAudioSessionIfNeed() {
    AudioSession& session = AudioSession::shared();
    // Does nothing when no video page was ever made. The saved category is kept after a reset, so
    // a repeated call finds both equal and stops, while a later video page can still be undone.
    if (m_preAudioCategory && *m_preAudioCategory != session.category()) {
        session.setCategory(*m_preAudioCategory);
        session.setActive(false, true);
    }
}

// Gives -1 for a null page, a controller of another kind, or a page whose asset has been deleted
// from the list.
qint64 WQBrowserContainerController::indexOfPage(UIViewController* page) const {
    auto* preview = qobject_cast<WQPreviewController*>(page);
    return preview ? m_assetsDataSource.indexOfAsset(preview->asset().get()) : -1;
}

UIViewController* WQBrowserContainerController::viewControllerBefore(WQPageViewController*,
                                                                     UIViewController* page) {
    const qint64 index = indexOfPage(page);
    return index < 0 ? nullptr : previewControllerForAsset(m_assetsDataSource.assetAtIndex(index - 1));
}

UIViewController* WQBrowserContainerController::viewControllerAfter(WQPageViewController*,
                                                                    UIViewController* page) {
    const qint64 index = indexOfPage(page);
    // The test for a negative index matters here: a page no longer in the list has index -1, and
    // -1 + 1 would bring up the first asset as its neighbour. After the last asset the lookup
    // gives null, so no page follows.
    return index < 0 ? nullptr : previewControllerForAsset(m_assetsDataSource.assetAtIndex(index + 1));
}

void WQBrowserContainerController::willTransitionToViewController(WQPageViewController*,
                                                                  UIViewController* pending) {
    m_transitionInProgress = true;
    // Kept apart from the current index because the swipe may still be cancelled.
    m_lastPendingIndex = indexOfPage(pending);
}

void WQBrowserContainerController::didFinishAnimating(WQPageViewController*, bool finished, UIViewController*,
                                                      bool completed) {
    if (!finished) {
        return;
    }
    m_transitionInProgress = false;
    if (!completed) {
        return;
    }
    // Swiping from 3 to 4 leaves the pending index at 4 and the current one at 3. Only a completed
    // swipe copies the 4; one that snaps back returns above and stays at 3.
    m_currentIndex = m_lastPendingIndex;
    WQAssetPtr asset = m_assetsDataSource.assetAtIndex(m_currentIndex);
    // If the asset is not loaded yet, its neighbours wait: the notification that ends its load
    // starts their preloading, so they do not compete with the page on show.
    if (asset && asset->hasUnderlyingAsset()) {
        preloadAssetsByIndex(m_currentIndex);
    }
}

void WQBrowserContainerController::preloadAssetsByIndex(qint64 index) {
    if (index < 0 || index > m_assetsDataSource.numberOfAssets()) {
        return;
    }
    // The nearest neighbours come first. At index 0 of three assets, the steps -1 and -2 find null
    // and are skipped, and assets 1 and 2 are loaded in that order.
    for (const qint64 step : {-1, 1, -2, 2}) {
        WQAssetPtr asset = m_assetsDataSource.assetAtIndex(index + step);
        if (asset && !asset->hasUnderlyingAsset()) {
            asset->loadUnderlyingAssetAndNotify();
        }
    }
}

// Only the current asset's end starts preloading, so a neighbour's end does not spread loading
// further along the list. The end of an automatic full-size download can arrive here again, which
// is why the asset itself limits the failed attempts.
void WQBrowserContainerController::handleWQAssetLoadingDidEndNotification(WQAsset* asset) {
    if (m_assetsDataSource.indexOfAsset(asset) == m_currentIndex) {
        preloadAssetsByIndex(m_currentIndex);
    } else if (m_autoLoadOriginPic) {
        asset->performAutomaticOriginDownloadIfNeed();
    }
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
WQBrowserContainerController::animationTransitionOperation(UINavigationControllerOperation operation,
                                                           UIViewController* from, UIViewController* to) {
    if (operation == UINavigationControllerOperation::Push ||
        operation == UINavigationControllerOperation::Pop) {
        // The last argument is true for a push and false for a pop. The bubble is the starting
        // view and the preview the ending view in both directions.
        auto animator = std::make_shared<WQTranslationScaleTransitionAnimator>(
            from, to, operation != UINavigationControllerOperation::Pop);
        WQPreviewController* page = currentPreviewCtl();
        WQAssetPtr asset = page ? page->asset() : nullptr;
        animator->setStartingView(asset ? asset->fromView() : nullptr);
        animator->setEndingView(page ? page->assetPreviewView() : nullptr);
        // The stored centre belongs to the asset the browser opened on. By the time of a pop the
        // person may have swiped to another asset with a bubble elsewhere, so it is used for a
        // push only.
        if (operation == UINavigationControllerOperation::Push) {
            animator->setStartingCenterInWindow(m_openingCenterInWindow);
        }
        return animator;
    }
    return WQControllerTransitionAnimator::animatorWithTransitionOperation(int(operation), from, to);
}

void WQBrowserContainerController::deleteCurrentPage() {
    m_assetsDataSource.deleteAssetAtIndex(m_currentIndex);
    if (m_assetsDataSource.numberOfAssets() > 0) {
        // The page before the deleted one is shown: deleting index 2 of 5 moves to 1. Deleting
        // index 0 stays at 0, which is now the asset that followed it.
        m_currentIndex = m_lastPendingIndex = std::max<qint64>(0, m_currentIndex - 1);
        setCurrentlyDisplayedViewController(
            previewControllerForAsset(m_assetsDataSource.assetAtIndex(m_currentIndex)), false);
    } else if (UINavigationController* navigation = navigationController()) {
        // With no asset left the browser closes itself, by a pop when it sits on a navigation
        // stack and by a dismissal otherwise.
        navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}

void WQBrowserContainerController::saveToAlbumHandleDispatch() {
    if (WQPreviewController* page = currentPreviewCtl()) {
        page->saveToAlbumHandle();
    }
}
