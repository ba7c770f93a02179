#include "WQZoomingPreviewController.h"

#include "DeviceProfile.h"
#include "NotificationCenter.h"
#include "RVSafeTimer.h"
#include "UIKeyboardNavigation.h"

#include <QApplication>
#include <QWidget>

namespace {

// Above the home indicator on notched phones, else just off the bottom edge.
int menuBottomOffset() {
    return DeviceProfile::current().homeIndicatorHeight > 0 ? 40 : 6;
}

} // namespace

WQZoomingPreviewController::WQZoomingPreviewController(const WQAssetPtr& asset, QObject* parent)
    : WQPreviewController(nullptr, parent) {
    setAsset(asset);
}

WQZoomingPreviewController::~WQZoomingPreviewController() = default;

void WQZoomingPreviewController::setAsset(const WQAssetPtr& asset) {
    if (asset == this->asset()) {
        return;
    }
    WQPreviewController::setAsset(asset);
    // A page the pager makes ahead of a swipe waits: the browser loads the neighbours once the
    // page on screen has loaded, and a page loads its own asset when it comes on screen (viewWillAppear).
    if (appearance() != Appearance::Disappeared) {
        loadAssetUnderlyingAssetIfNeeded();
    }
}

void WQZoomingPreviewController::loadAssetUnderlyingAssetIfNeeded() {
    const WQAssetPtr current = asset();
    if (current && !current->hasUnderlyingAsset()) {
        current->loadUnderlyingAssetAndNotify();
    }
}

QWidget* WQZoomingPreviewController::assetPreviewView() const {
    return m_zoomScrollView ? m_zoomScrollView->assetImageView() : nullptr;
}

void WQZoomingPreviewController::viewDidLoad() {
    WQPreviewController::viewDidLoad();
    NotificationCenter::defaultCenter().addObserver(
        WQAssetLoadingDidEndNotification, this, [this](const Notification& note) {
            WQAsset* ended = WQAsset::fromNotificationObject(note.object);
            if (ended && ended == asset().get()) {
                handleWQAssetLoadingDidEndNotification(ended);
            }
        });
    m_zoomScrollView = new WQZoomingScrollView(view());
    m_zoomScrollView->setGestureDetectingDelegate(this);
    m_zoomScrollView->setGeometry(view()->rect());
    m_zoomScrollView->show();
}

void WQZoomingPreviewController::viewDidLayoutSubviews() {
    m_zoomScrollView->setGeometry(view()->rect());
    if (m_menuControl) {
        m_menuControl->setGeometry(0, view()->height() - menuBottomOffset() - RVImageDisplayMenuView::kHeight,
                                   view()->width(), RVImageDisplayMenuView::kHeight);
    }
}

void WQZoomingPreviewController::showMenuControl() {
    if (!m_menuControl) {
        m_menuControl = new RVImageDisplayMenuView(view());
        m_menuControl->setDelegate(this);
        // Hidden, its buttons would be out of the keyboard's reach: a Tab brings it back.
        QPointer<WQZoomingPreviewController> self(this);
        UIKeyboardNavigation::setShownByTab(m_menuControl, [self] {
            if (self) {
                self->showMenuControl();
            }
        });
        viewDidLayoutSubviews();
    }
    m_menuControl->raise();
    m_menuControl->show();
    scheduleMenuHide();
}

void WQZoomingPreviewController::scheduleMenuHide() {
    m_playControlTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kMenuHideSeconds, this, [this](const QVariant&) { hideMenuControl(); }, {}, false);
}

void WQZoomingPreviewController::hideMenuControl() {
    m_playControlTimer.reset();
    if (!m_menuControl) {
        return;
    }
    // A button the focus is on stays where the person sees it: the bar waits until the focus
    // has gone elsewhere, and while the sheet that 更多 opened shows, to which the focus comes
    // back once it goes.
    if (m_menuControl->isAncestorOf(QApplication::focusWidget()) || shareSheetView()) {
        scheduleMenuHide();
        return;
    }
    m_menuControl->hide();
}

void WQZoomingPreviewController::zoomScrollViewDidSingleTaped(WQZoomingScrollView*) {
    leaveBrowser();
}

void WQZoomingPreviewController::zoomScrollViewDidLongPressed(WQZoomingScrollView*) {
    const WQAssetPtr current = asset();
    if (current && !current->loadingInProgress()) {
        showShareSheetHandle();
    }
}

void WQZoomingPreviewController::playMenuDidClickSaveBtn() {
    saveToAlbumHandle();
}

void WQZoomingPreviewController::playMenuDidClickMoreBtn() {
    showShareSheetHandle();
}

bool WQZoomingPreviewController::showAssetLoadingState() {
    const WQAssetPtr current = asset();
    const bool loading = current && current->loadingInProgress();
    m_menuControl->updateSaveBtnDisplay(!loading);
    if (loading) {
        m_zoomScrollView->showLoadingIndicator();
    } else {
        m_zoomScrollView->hideLoadingIndicator();
    }
    return loading;
}

void WQZoomingPreviewController::tapToLoadDidStartLoading() {
    if (m_menuControl) {
        showAssetLoadingState();
    }
}

void WQZoomingPreviewController::shareSheetDidDisappear() {
    // The focus comes back to 更多 once the sheet has gone: the bar shows its full time again.
    if (m_menuControl && m_menuControl->isVisible()) {
        scheduleMenuHide();
    }
}
