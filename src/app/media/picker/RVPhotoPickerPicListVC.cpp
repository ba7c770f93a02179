/*
 * Runs the picker's grid screen from library access to the delivery of the picks. The album list
 * is read on a worker thread and each result returns to the main thread, where getPhotoList fills
 * m_allArray, the array behind the grid's data source. Taps and pans meet in
 * didSelectItemAtIndexPath, which changes the selection in m_manager; the album list and the
 * preview share that manager. Done checks the picks, exports or passes them on, tells the delegate
 * and the callback, and then leaves the screen. Options and the last selection must be set before
 * viewDidLoad, which builds the manager from them.
 */
#include "RVPhotoPickerPicListVC.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "RVButton.h"
#include "RVEditPhotoItem.h"
#include "RVPhotoPickerAlbumListVC.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerExport.h"
#include "RVPhotoPickerHelper.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "RVPhotoPickerScreens.h"
#include "RVPhotoPickerSendCheck.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UICollectionView.h"
#include "UICollectionViewLeftAlignedLayout.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIPanGestureRecognizer.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "UserDefaults.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Both cases use the same placeholder type and differ only in their text.
constexpr int kPlaceholderNoAccess = 1;
constexpr int kPlaceholderNoData = 1;
constexpr double kFadeFrom = 0.3;
constexpr double kFadeDuration = 0.2;
constexpr double kFadeDelay = 0.1;
constexpr double kFailureSeconds = 1.5;

// The button is also the context object of the connection, so the action is no longer called once
// the button is destroyed.
RVButton* barButton(const QString& name, const QString& normal, const QString& highlighted, QSize size,
                    std::function<void()> action) {
    auto* button = new RVButton;
    button->setAccessibleName(name);
    button->setImageNamed(normal);
    button->setImageNamed(highlighted, RVButton::State::Highlighted);
    button->resize(size);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(action));
    return button;
}

} // namespace

RVPhotoPickerPicListVC::RVPhotoPickerPicListVC() = default;

// The library observer holds a plain this, so it has to be removed before the screen is gone.
RVPhotoPickerPicListVC::~RVPhotoPickerPicListVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
    dispatch::cancelAll(this);
}

// The factory ignores the string it receives. A screen made this way and given no options falls
// back to a default configuration in viewDidLoad.
void RVPhotoPickerPicListVC::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVPhotoPickerPicListVC"), [](const QString&) { return new RVPhotoPickerPicListVC; },
        false);
}

// Replaces the configuration object instead of changing it. The manager and the bottom bar receive
// theirs while the view loads, so a later call would leave them with the old one.
void RVPhotoPickerPicListVC::setOptions(const RVPhotoPickerOptions& options) {
    m_config = std::make_shared<RVPhotoPickerConfig>();
    m_config->applyOptions(options);
}

// The order matters: the manager needs the configuration, createUI reads both, and the callbacks
// started by loadData need the grid to exist.
void RVPhotoPickerPicListVC::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(kAllPhotosTitle);
    navigationItem()->setLeftBarButtonItem(UIBarButtonItem::withCustomView(
        barButton(QStringLiteral("返回"), QStringLiteral("icon_nav_back_normal"),
                  QStringLiteral("icon_nav_back_high"), {40, 44}, [this] { navLeftClick(); })));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(barButton(
        QStringLiteral("相册"), QStringLiteral("icon_photo_picker_nav_brand_normal"),
        QStringLiteral("icon_photo_picker_nav_brand_selected"), {44, 44}, [this] { navRightClick(); })));
    if (!m_config) {
        m_config = std::make_shared<RVPhotoPickerConfig>();
    }
    setupPhotoPickerManager();
    createUI();
    loadData();
    NotificationCenter::defaultCenter().addObserver(PhotoLibraryDidChangeNotification, this,
                                                    [this](const Notification&) { libraryDidChange(); });
}

// Makes a fresh manager for this presentation and refills it from the last selection. Camera items
// go in first, as one list, and the others follow one by one in their old order: from A, camera
// item C and B, the manager gets C, then A, then B.
void RVPhotoPickerPicListVC::setupPhotoPickerManager() {
    m_manager = std::make_shared<RVPhotoPickerManager>();
    m_manager->setConfiguration(m_config);
    if (m_lastSelectedList.isEmpty()) {
        return;
    }
    QList<RVPhotoItemPtr> camera;
    for (const RVPhotoItemPtr& item : m_lastSelectedList) {
        if (item->type == RVPhotoItem::kCameraPhoto || item->type == RVPhotoItem::kCameraVideo) {
            camera.append(item);
        }
    }
    m_manager->addLocalImagePhotoWithList(camera);
    for (const RVPhotoItemPtr& item : m_lastSelectedList) {
        if (!camera.contains(item)) {
            m_manager->selectedListAddPhotoModel(item);
        }
    }
}

// Builds the grid inside m_panGesView, which carries the selection pan, and adds the bottom bar
// and the pan only where the configuration calls for them. Positions are left to
// viewDidLayoutSubviews.
void RVPhotoPickerPicListVC::createUI() {
    m_panGesView = new QWidget(view());
    // With a single pick a tap opens the preview at once, so there is no bar; code that uses
    // m_bottomBarView has to allow for null.
    if (m_config->selectedStatusViewType() != RVPhotoPickerConfig::kSinglePick) {
        m_bottomBarView = new RVPhotoPickerBarView(QRect(), false, false, m_config, view());
        m_bottomBarView->setDelegate(this);
        m_bottomBarView->configOriginalBtnSelected(m_manager->isOriginal());
    }
    const int width = DeviceProfile::current().screenWidth;
    // At least one tile per row, since the count is a divisor below.
    const int rowCount = std::max(1, m_config->rowCount());
    // The side is chosen so that tiles, gaps of 3 and insets of 2 never exceed the width. At width
    // 375 with 4 per row the side is (375 - 13) / 4 = 90.5 and the row fills exactly 375; at 390
    // it is (390 - 14) / 4 = 94 and the row takes 389. A wider row would push its last tile onto
    // the next line.
    const int edge = width % 2 == 1 ? 1 : 2;
    const double side = (width - (3.0 * rowCount + edge)) / rowCount;
    // Cells fill a row from the left, a short row too; the 3-point spacing is the gap a full row
    // spreads its cells by, so full rows stand where they would.
    m_flowLayout = std::make_shared<UICollectionViewLeftAlignedLayout>();
    m_flowLayout->setItemSize({side, side});
    m_flowLayout->setMinimumInteritemSpacing(3);
    m_flowLayout->setMinimumLineSpacing(3);
    m_flowLayout->setSectionInset({0, 2, 0, 2});
    m_flowLayout->setHeaderReferenceSize({0, 3});
    m_flowLayout->setFooterReferenceSize({0, 3});
    m_photoListView = new UICollectionView(m_flowLayout, m_panGesView);
    UIView::setBackgroundColor(m_photoListView, Qt::white);
    m_photoListView->setAlwaysBounceVertical(true);
    m_photoListView->registerClass<RVPhotoPickerPicListCell>(RVPhotoPickerPicListCell::kReuseIdentifier);
    m_photoListView->setDataSource(this);
    m_photoListView->setDelegate(this);
    // Dragging over tiles is only useful when at least two items can be picked.
    if (m_config->selectedStatusViewType() != RVPhotoPickerConfig::kSinglePick && m_config->maxNum() >= 2) {
        m_panRecognizer = new UIPanGestureRecognizer([this](UIGestureRecognizer* recognizer) {
            // A cancelled pan counts as ended too; otherwise scrolling, switched off at the start,
            // would stay off.
            const bool ended = recognizer->state() == UIGestureRecognizer::State::Ended ||
                               recognizer->state() == UIGestureRecognizer::State::Cancelled;
            if (recognizer->state() == UIGestureRecognizer::State::Began) {
                m_photoListView->setScrollEnabled(false);
            }
            onPanForSelection(recognizer->locationInView(m_photoListView), ended);
        });
        // The grid keeps the touch: with its scrolling off a moved touch is no tap, whereas a
        // cancelled one would end as a tap where it started and undo the first pick.
        m_panRecognizer->setCancelsTouchesInView(false);
        addGestureRecognizer(m_panGesView, m_panRecognizer);
    }
    UIView::setNeedsLayout(view());
}

// Can run before createUI has made the views, hence the early return. The bar sits above the home
// indicator and the grid ends at the top of the bar; without a bar the grid reaches the bottom of
// the view.
void RVPhotoPickerPicListVC::viewDidLayoutSubviews() {
    if (!m_panGesView) {
        return;
    }
    const QRect bounds = view()->rect();
    int gridBottom = bounds.height();
    if (m_bottomBarView) {
        const int inset =
            DeviceProfile::current().hasBottomInset() ? DeviceProfile::current().homeIndicatorHeight : 0;
        m_bottomBarView->setGeometry(0, bounds.height() - inset - kBarHeight, bounds.width(), kBarHeight);
        gridBottom = m_bottomBarView->y();
    }
    m_panGesView->setGeometry(0, 0, bounds.width(), gridBottom);
    m_photoListView->setGeometry(m_panGesView->rect());
}

// Shows the spinner and asks for access. When access is granted the spinner stays until
// getPhotoList or showNoLibrary hides it; when it is refused it is hidden here, the album button
// goes, and an alert leads to the settings.
void RVPhotoPickerPicListVC::loadData() {
    rv_showActivity(view());
    QPointer<RVPhotoPickerPicListVC> self(this);
    PhotoLibrary::shared().requestAuthorization([self](AuthorizationStatus status) {
        if (!self) {
            return;
        }
        if (status == AuthorizationStatus::Authorized) {
            self->getAlbumItemListWithFirstLoad(true);
            return;
        }
        self->setTitle(kAllPhotosTitle);
        self->navigationItem()->setRightBarButtonItem(nullptr);
        rv_hideHUD(self->view());
        yf_showPlaceholderViewWithType(self->view(), kPlaceholderNoAccess,
                                       kNoAccessTitle + QLatin1Char(' ') + kNoAccessMessage, nullptr);
        auto* alert = UIAlertController::alertControllerWithTitle(kNoAccessTitle, kNoAccessMessage,
                                                                  UIAlertControllerStyle::Alert);
        alert->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                           [](UIAlertAction*) { UrlOpener::shared().openSettings(); }));
        self->presentViewController(alert, true);
    });
}

// Loads in two steps so that the grid need not wait for the full album list. The first pass
// delivers one album, which is shown at once; it then calls this method again with false to build
// the whole list. The worker holds the manager weakly, so a picker closed before the worker starts
// costs no library read, and self is only looked at back on the main thread.
void RVPhotoPickerPicListVC::getAlbumItemListWithFirstLoad(bool isFirst) {
    QPointer<RVPhotoPickerPicListVC> self(this);
    std::weak_ptr<RVPhotoPickerManager> weakManager = m_manager;
    dispatch::globalAsync([self, weakManager, isFirst] {
        const auto manager = weakManager.lock();
        if (!manager) {
            return;
        }
        manager->getAllPhotoAlbums(
            [self](const RVAlbumItemPtr& album) {
                dispatch::mainAsync([self, album] {
                    if (!self) {
                        return;
                    }
                    if (!album) {
                        self->showNoLibrary();
                        return;
                    }
                    self->m_albumItem = album;
                    self->getPhotoList();
                    self->getAlbumItemListWithFirstLoad(false);
                    // The album was read before the change: read it again.
                    if (std::exchange(self->m_libraryChangedWhileLoading, false)) {
                        self->libraryDidChange();
                    }
                });
            },
            {}, isFirst);
    });
}

void RVPhotoPickerPicListVC::showNoLibrary() {
    // No library to list (no pictures folder): say so instead of waiting for one.
    rv_hideHUD(view());
    navigationItem()->setRightBarButtonItem(nullptr);
    yf_showPlaceholderViewWithType(view(), kPlaceholderNoData, kNoLibraryTitle, nullptr);
}

void RVPhotoPickerPicListVC::showWhetherEmpty() {
    // An album still being read may fill in a moment: it says nothing until the reading ends.
    if (m_allArray.isEmpty() && !PhotoLibrary::shared().isScanning()) {
        yf_showPlaceholderViewWithType(view(), kPlaceholderNoData, kNoPhotosTitle, nullptr);
    } else {
        // Also removes a placeholder left by an empty album shown before.
        yf_removePlaceholderView(view());
    }
}

// Reads the items of m_albumItem and shows them. The array is replaced before reloadData, because
// the data source methods answer from it.
void RVPhotoPickerPicListVC::getPhotoList() {
    QPointer<RVPhotoPickerPicListVC> self(this);
    m_manager->getPhotoListWithAlbum(m_albumItem, [self](const RVPhotoPickerManager::PhotoList& list) {
        if (!self) {
            return;
        }
        self->m_allArray = list.all;
        rv_hideHUD(self->view());
        self->showWhetherEmpty();
        self->m_photoListView->reloadData();
        UIView::setAlpha(self->m_photoListView, kFadeFrom);
        UIView::animate(kFadeDuration, kFadeDelay, UIViewAnimationCurve::EaseInOut,
                        [self] { UIView::setAlpha(self->m_photoListView, 1.0); });
        // Opens at the first picked item when this album has one. Otherwise, with reverseDate off,
        // it opens at the end: for 120 items it scrolls to index 119. With reverseDate on, no
        // scrolling is done.
        const int picked = list.firstSelected ? int(self->m_allArray.indexOf(list.firstSelected)) : -1;
        if (picked >= 0) {
            self->m_photoListView->scrollToItemAtIndexPath(
                IndexPath(0, picked), UICollectionViewScrollPosition::CenteredVertically, false);
        } else if (!self->m_config->reverseDate() && !self->m_allArray.isEmpty()) {
            self->m_photoListView->scrollToItemAtIndexPath(IndexPath(0, int(self->m_allArray.size()) - 1),
                                                           UICollectionViewScrollPosition::Bottom, false);
        }
        self->refreshBar();
    });
}

// Rebuilds the album list on a worker thread and shows the same album again. Before the first
// album has arrived the change is only noted, and the first load picks it up when it finishes.
void RVPhotoPickerPicListVC::libraryDidChange() {
    if (!m_albumItem) {
        // Still loading (the first fetch may have read the library before the change), or no access.
        m_libraryChangedWhileLoading = true;
        return;
    }
    QPointer<RVPhotoPickerPicListVC> self(this);
    std::weak_ptr<RVPhotoPickerManager> weakManager = m_manager;
    // The name is copied on the main thread, so the worker does not touch m_albumItem.
    const QString shown = m_albumItem->albumName;
    dispatch::globalAsync([self, weakManager, shown] {
        const auto manager = weakManager.lock();
        if (!manager) {
            return;
        }
        manager->getAllPhotoAlbums(
            {},
            [self, shown](const QList<RVAlbumItemPtr>& albums) {
                dispatch::mainAsync([self, shown, albums] {
                    if (!self) {
                        return;
                    }
                    if (albums.isEmpty()) {
                        // No album holds anything now: the whole library is shown, empty.
                        self->getAlbumItemListWithFirstLoad(true);
                        return;
                    }
                    // The album is found again by name in the rebuilt list; one that has vanished
                    // gives way to the first album of the list.
                    const auto same =
                        std::find_if(albums.begin(), albums.end(),
                                     [&](const RVAlbumItemPtr& a) { return a->albumName == shown; });
                    self->m_albumItem = same != albums.end() ? *same : albums.first();
                    self->getPhotoList();
                });
            },
            false);
    });
}

// The position of the item in the album on show, or -1 when that album does not hold it.
int RVPhotoPickerPicListVC::dateItem(const RVPhotoItemPtr& item) const {
    return int(m_allArray.indexOf(item));
}

int RVPhotoPickerPicListVC::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_allArray.size());
}

// Prepares the item and the tile for one position. The visible flag set here is what the iCloud
// completion handlers test before they reload. The place is set before the tile is configured,
// because the accessible name built there includes it.
UICollectionViewCell* RVPhotoPickerPicListVC::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                     const IndexPath& indexPath) {
    const RVPhotoItemPtr& item = m_allArray.at(indexPath.item());
    item->rowCount = m_config->rowCount();
    item->dateCellIsVisible = true;
    auto* cell =
        static_cast<RVPhotoPickerPicListCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
            RVPhotoPickerPicListCell::kReuseIdentifier, indexPath));
    cell->setManager(m_manager);
    cell->setDelegate(this);
    cell->setPlace(indexPath.item() + 1, int(m_allArray.size()));
    cell->configPicListCell(item, m_manager->selectedStatus(), m_config->selectedStatusViewType());
    return cell;
}

// Stops the loads of a tile that has left the screen. When the item is shown again,
// configPicListCell requests the picture anew and resumes a fetch still marked as running.
void RVPhotoPickerPicListVC::didEndDisplayingCell(UICollectionView*, UICollectionViewCell* cell,
                                                  const IndexPath&) {
    if (auto* tile = qobject_cast<RVPhotoPickerPicListCell*>(cell)) {
        tile->cancelRequest();
    }
}

// Shows one alert at a time. A pan may cross several refused tiles in a row, and each of them
// would otherwise put up an alert; the button clears the pointer so that the next refusal shows
// again.
void RVPhotoPickerPicListVC::showRefusal(const QString& title) {
    if (m_warningAlertCtl) {
        return;
    }
    auto* alert =
        UIAlertController::alertControllerWithTitle(title, QString(), UIAlertControllerStyle::Alert);
    QPointer<RVPhotoPickerPicListVC> self(this);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("我知道了"), UIAlertActionStyle::Default,
                                                    [self](UIAlertAction*) {
                                                        if (self) {
                                                            self->m_warningAlertCtl = nullptr;
                                                        }
                                                    }));
    m_warningAlertCtl = alert;
    presentViewController(alert, true);
}

// Handles a tap and also each tile a pan enters. The tests run in a fixed order: iCloud item,
// single pick, already picked, refusal by the manager, full selection, wrong kind. Only an item
// that passes them all is added.
void RVPhotoPickerPicListVC::didSelectItemAtIndexPath(UICollectionView* collectionView,
                                                      const IndexPath& indexPath) {
    auto* cell = qobject_cast<RVPhotoPickerPicListCell*>(collectionView->cellForItemAtIndexPath(indexPath));
    if (!cell || !cell->photoItem()) {
        return;
    }
    // A copy of the pointer, not a reference into the tile: the reloads below may give the tile
    // another item.
    const RVPhotoItemPtr item = cell->photoItem();
    // An item still in iCloud is not picked by this tap, which at most starts its fetch. The
    // downloading flag keeps a second tap from starting another one.
    if (item->isICloud) {
        if (m_config->downloadICloudAsset()) {
            if (!item->iCloudDownloading) {
                cell->startRequestICloudAsset();
            }
        } else {
            rv_showError(view(), kNotDownloadedText, 1.2);
        }
        return;
    }
    const unsigned viewType = m_config->selectedStatusViewType();
    // The list is emptied first, so the tapped item is the whole selection when the preview opens.
    // In kSingleVideo mode this applies to videos only, and photos go on to the normal picking
    // below.
    if (viewType == RVPhotoPickerConfig::kSinglePick ||
        (viewType == RVPhotoPickerConfig::kSingleVideo && item->subType == RVPhotoItem::kSubTypeVideo)) {
        m_manager->clearSelectedData();
        m_manager->selectedListAddPhotoModel(item);
        pushPreview({item}, 0);
        return;
    }
    // A second tap unpicks. All visible tiles are reloaded, because the numbers and veils of other
    // tiles may change with it.
    if (item->selected) {
        item->thumbPhoto = QImage();
        item->previewPhoto = QImage();
        m_manager->selectedListdeletePhotoModel(item);
        reloadVisibleItems();
        refreshBar();
        return;
    }
    const QString refusal = m_manager->maximumOfJudgment(item);
    if (!refusal.isEmpty()) {
        showRefusal(refusal);
        return;
    }
    // The status before the pick is kept for two uses: to refuse the pick here, and to see below
    // whether the pick changed it.
    const unsigned before = m_manager->selectedStatus();
    if (before == RVPhotoPickerManager::kFull) {
        // The message with the number is used where one common limit applies; otherwise the
        // general one is shown.
        const bool counted = m_config->selectTogether() ||
                             m_config->type() == RVPhotoPickerConfig::kTypePhotos ||
                             m_config->type() == RVPhotoPickerConfig::kTypeVideos;
        showRefusal(counted ? QStringLiteral("你最多只能选择%1张照片").arg(m_config->maxNum())
                            : QStringLiteral("已达到最大选择上限"));
        return;
    }
    // No message here: tiles of the wrong kind already carry the white veil under this status.
    if ((before == RVPhotoPickerManager::kOnlyPhotos && item->subType != RVPhotoItem::kSubTypePhoto) ||
        (before == RVPhotoPickerManager::kOnlyVideos && item->subType != RVPhotoItem::kSubTypeVideo)) {
        return;
    }
    // Keeps the picture now on the tile, so that the next configuration of the tile can show it
    // before its request answers.
    item->thumbPhoto = cell->imageView()->image();
    // Added before the tile is updated, since the circle shows the item's number in the selection.
    m_manager->selectedListAddPhotoModel(item);
    cell->configSelectedStatus(true);
    // A new status, such as kFull, changes the veils of other tiles too. If it stays the same,
    // updating the tapped tile is enough.
    if (m_manager->selectedStatus() != before) {
        reloadVisibleItems();
    }
    refreshBar();
}

// Toggles the tile under the finger once per entry. The last path is remembered, so moving within
// a tile does nothing more, but a drag from tile 4 to 5 and back to 4 picks both and then unpicks
// 4. Refusals apply as they do for a tap.
void RVPhotoPickerPicListVC::onPanForSelection(QPointF pointInGrid, bool ended) {
    // Tile frames are in content coordinates: a finger at 50 in a grid scrolled by 300 is at 350.
    const QPointF content = pointInGrid + m_photoListView->contentOffset();
    for (UICollectionViewCell* cell : m_photoListView->visibleCells()) {
        const auto path = m_photoListView->indexPathForCell(cell);
        if (!path) {
            continue;
        }
        const QRectF frame = m_photoListView->frameForItemAtIndexPath(*path);
        const bool inside = content.x() >= frame.left() && content.x() <= frame.right() &&
                            content.y() >= frame.top() && content.y() <= frame.bottom();
        if (inside && (!m_lastGesIndexPath || *m_lastGesIndexPath != *path)) {
            didSelectItemAtIndexPath(m_photoListView, *path);
            m_lastGesIndexPath = *path;
            // Stops at the first hit, since the selection may just have reloaded the tiles.
            break;
        }
    }
    // Comes after the hit test, so the point where the finger lifts still counts. Forgetting the
    // path lets the next pan begin on the same tile.
    if (ended) {
        m_lastGesIndexPath.reset();
        m_photoListView->setScrollEnabled(true);
    }
}

// Reloading the visible tiles is enough: the others are configured from the current status when
// they scroll in.
void RVPhotoPickerPicListVC::reloadVisibleItems() {
    m_photoListView->reloadItemsAtIndexPaths(m_photoListView->indexPathsForVisibleItems());
}

// Does nothing for an item outside the album on show, as after a change of album during a fetch.
void RVPhotoPickerPicListVC::reloadItem(const RVPhotoItemPtr& item) {
    const int index = dateItem(item);
    if (index >= 0) {
        m_photoListView->reloadItemsAtIndexPaths({IndexPath(int(item->dateSection), index)});
    }
}

void RVPhotoPickerPicListVC::refreshBar() {
    if (m_bottomBarView) {
        m_bottomBarView->refreshBarViewStateWithAllListCount(
            m_manager->selectedCount(), m_manager->selectedPhotoCount(),
            int(m_manager->selectedVideoArray().size()), m_config->photoCanEdit(), m_config->videoCanEdit());
    }
}

// Called by the tile when its fetch has finished. The item is copied before the reload, which may
// bind the tile to something else, and is then handed to the manager.
void RVPhotoPickerPicListVC::picListCellRequestICloudAssetComplete(RVPhotoPickerPicListCell* cell) {
    const RVPhotoItemPtr item = cell->photoItem();
    if (item && item->dateCellIsVisible) {
        reloadItem(item);
        m_manager->addICloudModel(item);
    }
}

// The album is set before getPhotoList, which reads it. The manager is not cleared, so picks made
// in other albums remain.
void RVPhotoPickerPicListVC::didAlbumListSelectAlbum(const RVAlbumItemPtr& album) {
    m_albumItem = album;
    setTitle(album->albumName);
    getPhotoList();
}

void RVPhotoPickerPicListVC::navLeftClick() {
    leave();
}

// A pushed picker goes back one screen. One that was presented is dismissed as a whole through its
// navigation controller, or by itself when it has none.
void RVPhotoPickerPicListVC::leave() {
    if (m_isPush) {
        if (navigationController()) {
            navigationController()->popViewController(true);
        }
    } else if (navigationController()) {
        navigationController()->dismissViewController(true);
    } else {
        dismissViewController(true);
    }
}

// The album screen gets the same manager, so it works with the same selection and albums, and its
// choice comes back through didAlbumListSelectAlbum.
void RVPhotoPickerPicListVC::navRightClick() {
    auto* albums = new RVPhotoPickerAlbumListVC;
    albums->setManager(m_manager);
    albums->setDelegate(this);
    albums->setIsPush(m_isPush);
    if (navigationController()) {
        navigationController()->pushViewController(albums, true);
    }
}

// The preview is made by a registered function, which may be unset or may return null; in both
// cases the grid simply stays. The preview gets the shared manager and this screen as its
// delegate, so picks changed there are already in the manager when it returns.
void RVPhotoPickerPicListVC::pushPreview(const QList<RVPhotoItemPtr>& items, int index) {
    const auto& maker = RVPhotoPickerScreens::previewMaker();
    if (!maker || !navigationController()) {
        logInfo(QStringLiteral("picker preview is not available"));
        return;
    }
    if (UIViewController* preview = maker({items, m_manager, index, this})) {
        navigationController()->pushViewController(preview, true);
    }
}

void RVPhotoPickerPicListVC::bottomBarDidClickPreviewBtn() {
    pushPreview(m_manager->selectedArray(), 0);
}

// Edits the first picked item only. Its full image arrives through a callback, so the screen, the
// editor maker and the navigation controller are checked then and not at the tap.
void RVPhotoPickerPicListVC::bottomBarDidClickEditBtn() {
    if (m_manager->selectedArray().isEmpty()) {
        return;
    }
    QPointer<RVPhotoPickerPicListVC> self(this);
    RVPhotoPickerHelper::getPhotoOriginalImage(
        m_manager->selectedArray().first(), [self](const QImage& image, const RVPhotoItemPtr&) {
            const auto& maker = RVPhotoPickerScreens::paintEditorMaker();
            if (!self || !maker || !self->navigationController()) {
                return;
            }
            UIViewController* editor = maker(image, [self](const QImage& painted) {
                if (!self) {
                    return;
                }
                // The result is handed over before leaving, since leaving may destroy this screen.
                self->finishEditPhoto(painted);
                self->leave();
            });
            if (editor) {
                self->navigationController()->pushViewController(editor, true);
            }
        });
}

// The manager is made anew for each presentation, so the flag is written to the user defaults to
// outlast it.
void RVPhotoPickerPicListVC::storeOriginalFlag() {
    UserDefaults::standard().setBool(RVPhotoPickerManager::kOriginalKey, m_manager->isOriginal());
    UserDefaults::standard().synchronize();
}

void RVPhotoPickerPicListVC::bottomBarDidClickOriginalBtn() {
    m_manager->setIsOriginal(!m_manager->isOriginal());
    storeOriginalFlag();
}

// Starts the delivery of the picks; the preview's send button comes here too. The flag stops a
// second press from sending the same items twice, and it is not reset because both paths of
// finishSelecting end by leaving the screen.
void RVPhotoPickerPicListVC::bottomBarDidClickDoneBtn() {
    if (m_finishing) {
        return;
    }
    m_finishing = true;
    // Shown on the window, not on this view, so it also covers the preview. For that reason the
    // callbacks must hide it even when this screen no longer exists.
    rv_showActivityMessage(UIWindow::keyWindow(), kProcessingText);
    QPointer<RVPhotoPickerPicListVC> self(this);
    RVPhotoPickerSendCheck::check(m_manager->selectedArray(),
                                  [self](const RVPhotoPickerSendCheck::Result& checked) {
                                      if (!self) {
                                          rv_hideHUD(UIWindow::keyWindow());
                                          return;
                                      }
                                      self->finishSelecting(checked.sendable, checked.refusal);
                                  });
}

// Delivers the items that passed the check, either as they are or after an export. Both paths keep
// the same order: hide the activity display, tell the delegate, call the callback, report
// problems, leave. The refusal text concerns items dropped by the check and does not stop the
// rest.
void RVPhotoPickerPicListVC::finishSelecting(const QList<RVPhotoItemPtr>& picked, const QString& refusal) {
    // Read once here, so the export and both receivers get the same value.
    const bool original = m_manager->isOriginal();
    QPointer<RVPhotoPickerPicListVC> self(this);
    if (m_config->isSendWithoutOperation()) {
        RVPhotoPickerExport::itemsWithoutOperation(
            picked, original, [self, original, refusal](const QList<RVPhotoItemPtr>& items) {
                QWidget* window = UIWindow::keyWindow();
                rv_hideHUD(window);
                if (!self) {
                    return;
                }
                if (self->m_delegate) {
                    self->m_delegate->photoPickerFinishSelectPhotosWithoutOperation(items, original);
                }
                if (self->m_sendPickedMedia) {
                    self->m_sendPickedMedia(RVPhotoItem::pickedMediaList(items), original);
                }
                if (!refusal.isEmpty()) {
                    // The message goes on the window because this screen leaves right afterwards.
                    rv_showError(window, refusal, kFailureSeconds);
                }
                self->leave();
            });
        return;
    }
    RVPhotoPickerExport::exportItems(
        picked, original, [self, original, refusal](const RVPhotoPickerExport::Result& result) {
            QWidget* window = UIWindow::keyWindow();
            rv_hideHUD(window);
            if (!self) {
                return;
            }
            if (self->m_delegate) {
                self->m_delegate->photoPickerFinishSelectPhotos(result.items);
            }
            if (self->m_sendPickedMedia) {
                self->m_sendPickedMedia(RVPhotoItem::pickedMediaList(result.items), original);
            }
            // The client only sees the items that made it: tell the user what did not.
            QStringList failures;
            if (!refusal.isEmpty()) {
                failures << refusal;
            }
            // A refusal and two failed exports give two lines, the refusal text and then "2项处理失败".
            if (!result.failed.isEmpty()) {
                failures << QStringLiteral("%1项处理失败").arg(result.failed.size());
            }
            if (!failures.isEmpty()) {
                rv_showError(window, failures.join(QLatin1Char('\n')), kFailureSeconds);
            }
            self->leave();
        });
}

// Picks may have changed in the preview, so the tiles and the counts in the bar are read again
// from the shared state.
void RVPhotoPickerPicListVC::photoPickerPreviewDidPop() {
    m_photoListView->reloadData();
    refreshBar();
}

// The flag is not toggled here; its current value in the manager is stored and shown in the bar.
void RVPhotoPickerPicListVC::photoPickerPreviewDidClickOriginalBtn() {
    storeOriginalFlag();
    if (m_bottomBarView) {
        m_bottomBarView->configOriginalBtnSelected(m_manager->isOriginal());
    }
}

void RVPhotoPickerPicListVC::photoPickerPreviewDidClickSendBtn() {
    bottomBarDidClickDoneBtn();
}

// Only hands the image on; unlike the path from the edit button, it does not leave the screen.
void RVPhotoPickerPicListVC::photoPickerPreviewDidSendEdit(const QImage& image) {
    finishEditPhoto(image);
}

// Wraps the painted image in one item and gives it to the delegate and to the callback. Either may
// be unset, and with both set both are told.
void RVPhotoPickerPicListVC::finishEditPhoto(const QImage& painted) {
    const auto edited = RVEditPhotoItem::factoryEditImageModel(painted);
    if (m_delegate) {
        m_delegate->photoPickerFinishEditPhoto(edited);
    }
    if (m_sendEditedPhoto) {
        m_sendEditedPhoto(edited->pickedMedia());
    }
}

// The preview has the asset now, so a request still recorded on the item is cancelled; 0 means
// there is none. Like a fetch finished in the grid, the item is then reloaded and passed to the
// manager, provided it is marked visible.
void RVPhotoPickerPicListVC::photoPickerPreviewDownLoadICloudAssetCompletePhoto(const RVPhotoItemPtr& item) {
    if (item->iCloudRequestID != 0) {
        PhotoImageManager::shared().cancelImageRequest(item->iCloudRequestID);
    }
    if (item->dateCellIsVisible) {
        reloadItem(item);
        m_manager->addICloudModel(item);
    }
}
