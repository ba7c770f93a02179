/*
 * Runs a full-screen pager over picked media, with a top bar for going back and marking the page
 * and a bottom bar for original size, editing and sending. The manager holds the selection, the
 * original flag and the configuration; items, manager and start index are to be set before the
 * view loads, because viewDidLoad builds the bars from them. While the list scrolls only
 * m_currentModelIndex and the edit button follow; m_currentModel, the title and the full-size load
 * wait until it rests. Results go to the delegate, or through the send blocks when the screen
 * previews a single top photo.
 */
#include "RVPhotoPickerPreviewVC.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "Log.h"
#include "RVButton.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerExport.h"
#include "RVPhotoPickerHelper.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPreviewCell.h"
#include "RVPhotoPickerPreviewVCDelegate.h"
#include "RVPhotoPickerScreens.h"
#include "RVPhotoPreviewPages.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UICollectionView.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIWindow.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarHeight = 50;

// Extra height for the bottom bar on devices with a home indicator: an indicator height of 34
// makes the bar 50 + 34 = 84 high.
int bottomInset() {
    const DeviceProfile& device = DeviceProfile::current();
    return device.hasBottomInset() ? device.homeIndicatorHeight : 0;
}

} // namespace

RVPhotoPickerPreviewVC::RVPhotoPickerPreviewVC() : m_topItem(new UINavigationItem(this)) {
    // A swipe back would compete with the sideways swipe that turns the pages.
    setInteractivePopDisabled(true);
    // The pages run under the bar at the top, so the screen carries its own bar over them.
    setPrefersNavigationBarHidden(true);
    setHidesBottomBarWhenPushed(true);
}

RVPhotoPickerPreviewVC::~RVPhotoPickerPreviewVC() {
    // Drops the delayed first load that viewDidAppear may still have waiting.
    dispatch::cancelAll(this);
    // Done in the destructor's body, while m_pages is still alive to find the page.
    if (RVPhotoPickerPreviewCell* cell = cellAtIndex(m_currentModelIndex)) {
        cell->cancelRequest();
    }
}

void RVPhotoPickerPreviewVC::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVPhotoPickerPreviewVC"), [](const QString&) { return new RVPhotoPickerPreviewVC; },
        false);
    // Code that knows only RVPhotoPickerScreens can open this screen through the maker stored
    // here.
    RVPhotoPickerScreens::previewMaker() =
        [](const RVPhotoPickerScreens::PreviewRequest& request) -> UIViewController* {
        auto* preview = new RVPhotoPickerPreviewVC;
        // The properties are filled in before the screen is handed out, since viewDidLoad reads
        // them.
        preview->setDelegate(request.delegate);
        preview->setModelArray(request.modelArray);
        preview->setManager(request.manager);
        preview->setCurrentModelIndex(request.currentModelIndex);
        return preview;
    };
}

// Sets up a picker of its own around one photo, with a fresh configuration and manager, so a
// selection made elsewhere is not touched.
void RVPhotoPickerPreviewVC::setTopPhoto(const PhotoAsset& asset, const RVPhotoPickerOptions& options) {
    const RVPhotoItemPtr item = RVPhotoItem::photoModelWithPHAsset(asset);
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->applyOptions(options);
    auto manager = std::make_shared<RVPhotoPickerManager>();
    manager->setConfiguration(config);
    manager->clearSelectedData();
    // The photo counts as picked from the start, because exportTopPhoto sends the manager's
    // selection and not the page list. The clearing before it leaves exactly this one item.
    manager->selectedListAddPhotoModel(item);
    setModelArray({item});
    setManager(manager);
    setCurrentModelIndex(0);
    setIsTopPhotoPreview(true);
}

void RVPhotoPickerPreviewVC::setSendPickedMediaBlock(RVSendPickedMediaBlock block) {
    // Adapts a block that takes picked media to the item-based one exportTopPhoto calls. An empty
    // block is accepted and makes the send a no-op.
    setDidTopPhotoPreviewSendPhotoBlock([block = std::move(block)](const QList<RVPhotoItemPtr>& items) {
        if (block) {
            block(RVPhotoItem::pickedMediaList(items), false);
        }
    });
}

void RVPhotoPickerPreviewVC::setSendEditedPhotoBlock(RVSendEditedPhotoBlock block) {
    setDidTopPhotoPreviewSendEditPhotoBlock(
        [block = std::move(block)](const std::shared_ptr<RVEditPhotoItem>& edited) {
            // A missing edit result is dropped without calling the block.
            if (block && edited) {
                block(edited->pickedMedia());
            }
        });
}

bool RVPhotoPickerPreviewVC::isSinglePick() const {
    // Without a manager the answer is no, so this may be asked before viewDidLoad.
    return m_manager &&
           m_manager->configuration()->selectedStatusViewType() == RVPhotoPickerConfig::kSinglePick;
}

UIStatusBarStyle RVPhotoPickerPreviewVC::preferredStatusBarStyle() const {
    // The light style covers the time before a manager is set.
    return m_manager ? UIStatusBarStyle(m_manager->configuration()->statusBarStyle())
                     : UIStatusBarStyle::LightContent;
}

void RVPhotoPickerPreviewVC::viewDidLoad() {
    // From here on m_manager is never null, and the bar and action methods below use it unchecked.
    if (!m_manager) {
        m_manager = std::make_shared<RVPhotoPickerManager>();
    }
    const auto& config = m_manager->configuration();
    UIView::setBackgroundColor(view(), Qt::black);

    m_backButton = new RVButton;
    m_backButton->setAccessibleName(QStringLiteral("返回"));
    m_backButton->setImageNamed(QStringLiteral("icon_nav_back_normal"));
    m_backButton->setImageNamed(QStringLiteral("icon_nav_back_high"), RVButton::State::Highlighted);
    m_backButton->setFixedSize(40, 44);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { navLeftClick(); });
    m_topItem->setLeftBarButtonItem(UIBarButtonItem::withCustomView(m_backButton));

    // Recent-photo mode offers no selection mark: the button stays a hidden child of the view.
    m_rightBarButton = new RVButton(view());
    m_rightBarButton->hide();
    m_rightBarButton->setFixedSize(44, 44);
    m_rightBarButton->setTitleColor(config->badgeNumColor());
    m_rightBarButton->setTitleColor(config->badgeNumDisableColor(), RVButton::State::Disabled);
    // In single-pick mode the button sends at once and no number label is made. showSelection
    // takes the missing label as its sign to do nothing.
    if (isSinglePick()) {
        m_rightBarButton->setTitle(kUseTitle);
        m_rightBarButton->setAccessibleName(kUseTitle);
        connect(m_rightBarButton, &QAbstractButton::clicked, this, [this] { navSinglePicSelectClick(); });
    } else {
        m_rightBarButton->setImageNamed(kSelectedImage);
        connect(m_rightBarButton, &QAbstractButton::clicked, this, [this] { navRightBtnClick(); });
        setTitle(QStringLiteral("1/%1").arg(m_modelArray.size()));
        m_selectIndexLabel = new QLabel(QStringLiteral("1"), m_rightBarButton);
        // 20 x 44, centred on the button.
        m_selectIndexLabel->setGeometry(12, 0, 20, 44);
        m_selectIndexLabel->setAlignment(Qt::AlignCenter);
        QFont font = m_selectIndexLabel->font();
        font.setPixelSize(14);
        m_selectIndexLabel->setFont(font);
        QPalette palette = m_selectIndexLabel->palette();
        palette.setColor(QPalette::WindowText, config->badgeNumColor());
        m_selectIndexLabel->setPalette(palette);
        m_selectIndexLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The items come in already picked, so the mark starts as selected. m_currentModel is
        // usually not set yet, and showSelection then takes the number of the first item.
        showSelection(true);
    }
    // The top item takes over the button, which was created hidden, only outside top-photo mode.
    if (!m_isTopPhotoPreview) {
        m_topItem->setRightBarButtonItem(UIBarButtonItem::withCustomView(m_rightBarButton));
    }

    m_pages = std::make_unique<RVPhotoPreviewPages>(view(), this, this);

    m_bottomView = new RVPhotoPickerBarView(QRect(), true, false, config, view());
    UIView::setBackgroundColor(m_bottomView, Qt::white);
    m_bottomView->setDelegate(this);
    m_bottomView->configOriginalBtnSelected(m_manager->isOriginal());
    // Single pick has its send button at the top and needs no bottom bar.
    m_bottomView->setVisible(!isSinglePick());

    createTopBar();
    // Needs the bottom bar and the manager, so it comes after both; true also fills in the counts
    // for the first time.
    configBottomBarStatus(m_currentModelIndex, true);
    UIView::setNeedsLayout(view());
}

void RVPhotoPickerPreviewVC::createTopBar() {
    m_topBar = new UINavigationBar(view());
    m_topBar->showItem(m_topItem, false, {});
}

void RVPhotoPickerPreviewVC::setTitle(const QString& title) {
    // The stack's own bar is hidden on this screen, so the title must reach the item of the bar
    // drawn here as well.
    UIViewController::setTitle(title);
    m_topItem->setTitle(title);
}

void RVPhotoPickerPreviewVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The screen's own bar looks like the one of the stack it was pushed on.
    if (UINavigationController* navigation = navigationController()) {
        const UINavigationBar* stackBar = navigation->navigationBar();
        m_topBar->setBarTintColor(stackBar->barTintColor());
        m_topBar->setTintColor(stackBar->tintColor());
        m_topBar->setTitleColor(stackBar->titleColor());
        m_topBar->setTitleFont(stackBar->titleFont());
        m_topBar->setShadowColor(stackBar->shadowColor());
        m_topBar->setItemSpacing(stackBar->itemSpacing());
    }
}

void RVPhotoPickerPreviewVC::viewDidLayoutSubviews() {
    // Layout can come before viewDidLoad. The bars are created in the same run as the pages, so
    // this one check covers them too.
    if (!m_pages) {
        return;
    }
    const QRect bounds = view()->rect();
    m_pages->layout(bounds);
    const int barHeight = kBarHeight + bottomInset();
    m_bottomView->setGeometry(0, bounds.height() - barHeight, bounds.width(), barHeight);
    m_topBar->setGeometry(0, 0, bounds.width(), UINavigationBar::barHeight());
    // The pages fill the whole view, so both bars are lifted above them after each layout.
    m_topBar->raise();
    m_bottomView->raise();
}

UICollectionView* RVPhotoPickerPreviewVC::collectionView() const {
    return m_pages ? m_pages->collectionView() : nullptr;
}

RVPhotoPickerPreviewCell* RVPhotoPickerPreviewVC::cellAtIndex(int index) const {
    // Null before the pages exist, and callers must also expect null for a page the list has not
    // built.
    return m_pages ? m_pages->cellAtIndex(index, int(m_modelArray.size())) : nullptr;
}

void RVPhotoPickerPreviewVC::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // With an empty list or an index out of range nothing is loaded, and m_currentModel stays as
    // it was.
    if (m_currentModelIndex < 0 || m_currentModelIndex >= m_modelArray.size()) {
        return;
    }
    m_currentModel = m_modelArray.at(m_currentModelIndex);
    if (RVPhotoPickerPreviewCell* cell = cellAtIndex(m_currentModelIndex)) {
        // Remembered so that scrollViewDidEndDecelerating can cancel this page once another one
        // has come to rest.
        m_loadingPage = cell;
        cell->requestHDImage();
        return;
    }
    // The list may not have built its first page yet, so the load is tried once more after a short
    // delay. It looks the page up by the index valid then, in case the user has scrolled.
    QPointer<RVPhotoPickerPreviewVC> self(this);
    dispatch::mainAfter(
        kFirstPageRetrySeconds,
        [self] {
            if (RVPhotoPickerPreviewCell* cell =
                    self ? self->cellAtIndex(self->m_currentModelIndex) : nullptr) {
                cell->requestHDImage();
            }
        },
        this);
}

void RVPhotoPickerPreviewVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (RVPhotoPickerPreviewCell* cell = cellAtIndex(m_currentModelIndex)) {
        // The flag must be set before cancelRequest, which reads and clears it. With it a GIF or a
        // video player stays in place while another screen covers this one.
        cell->setStopCancel(m_stopCancel);
        cell->cancelRequest();
    }
    // Holds for one disappearance only; the next one stops the page fully unless the flag is set
    // again.
    m_stopCancel = false;
}

// ---- Pages ----

int RVPhotoPickerPreviewVC::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_modelArray.size());
}

UICollectionViewCell* RVPhotoPickerPreviewVC::cellForItemAtIndexPath(UICollectionView*,
                                                                     const IndexPath& indexPath) {
    RVPhotoPickerPreviewCell* cell =
        m_pages->dequeuePage(indexPath, m_modelArray.at(indexPath.item()), int(m_modelArray.size()));
    // Pages are reused, so the handlers are set again each time one is handed out. They hold a
    // guarded pointer because a page may call back after the screen is gone.
    QPointer<RVPhotoPickerPreviewVC> self(this);
    cell->setCellDidPlayVideoBtn([self](bool playing) {
        // Starting a video hides bars that are shown, and pausing brings back hidden ones. If the
        // bars are already as wanted, say playing with the bars hidden, the values differ and
        // nothing is toggled.
        if (self && playing == self->m_barsShown) {
            self->setSubviewAlphaAnimate(true);
        }
    });
    cell->setCellDownloadICloudAssetComplete([self](RVPhotoPickerPreviewCell* page) {
        if (self && self->m_delegate && page->model()) {
            self->m_delegate->photoPickerPreviewDownLoadICloudAssetCompletePhoto(page->model());
        }
    });
    cell->setCellTapClick([self] {
        if (self) {
            self->setSubviewAlphaAnimate(true);
        }
    });
    return cell;
}

void RVPhotoPickerPreviewVC::willDisplayCell(UICollectionView*, UICollectionViewCell* cell,
                                             const IndexPath&) {
    RVPhotoPreviewPages::pageWillDisplay(cell);
}

void RVPhotoPickerPreviewVC::didEndDisplayingCell(UICollectionView*, UICollectionViewCell* cell,
                                                  const IndexPath&) {
    RVPhotoPreviewPages::pageDidEndDisplaying(cell);
}

void RVPhotoPickerPreviewVC::scrollViewDidScroll(UIScrollView* scrollView) {
    // Each page has a scroll view of its own for zooming; only the list's scrolling may change the
    // index.
    if (scrollView != collectionView()) {
        return;
    }
    const int index =
        RVPhotoPreviewPages::pageIndexForOffset(scrollView->contentOffset().x(), int(m_modelArray.size()));
    // Selection counts do not change by scrolling, so only the edit button is brought up to date.
    // The index is passed along because the member is set afterwards.
    configBottomBarStatus(index, false);
    m_currentModelIndex = index;
}

void RVPhotoPickerPreviewVC::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    // The check for an empty list protects the lookup below.
    if (scrollView != collectionView() || m_modelArray.isEmpty()) {
        return;
    }
    m_currentModel = m_modelArray.at(m_currentModelIndex);
    RVPhotoPickerPreviewCell* cell = cellAtIndex(m_currentModelIndex);
    // The list keeps a page just off screen alive for a while; at rest it counts as gone.
    if (m_loadingPage && m_loadingPage != cell) {
        // Stops the page left behind before the new one starts, so two pages do not load or play
        // at once.
        m_loadingPage->cancelRequest();
    }
    m_loadingPage = cell;
    if (cell) {
        cell->requestHDImage();
    }
    // Single pick shows neither a page counter nor a selection number.
    if (isSinglePick()) {
        return;
    }
    // Indexes count from 0 and the title from 1: index 2 of 5 pages reads 3/5.
    setTitle(QStringLiteral("%1/%2").arg(m_currentModelIndex + 1).arg(m_modelArray.size()));
    showSelection(m_manager->selectedArray().contains(m_currentModel));
}

void RVPhotoPickerPreviewVC::showSelection(bool selected) {
    if (!m_selectIndexLabel) {
        return;
    }
    // Before the first appearance no current item is set, so the first one stands in. For an empty
    // list the reference is null and the number is left alone.
    const RVPhotoItemPtr& item =
        m_currentModel ? m_currentModel : (m_modelArray.isEmpty() ? m_currentModel : m_modelArray.first());
    if (selected && item) {
        // An item without a number shows 1.
        m_selectIndexLabel->setText(item->selectIndexStr.isEmpty() ? QStringLiteral("1")
                                                                   : item->selectIndexStr);
    }
    m_selectIndexLabel->setVisible(selected);
    m_rightBarButton->setImageNamed(selected ? kSelectedImage : kUnselectedImage);
    // Built from the label's text, so the label has to be updated first.
    m_rightBarButton->setAccessibleName(
        selected ? QStringLiteral("取消选择，第%1张").arg(m_selectIndexLabel->text())
                 : QStringLiteral("选择"));
}

// ---- Bars ----

void RVPhotoPickerPreviewVC::setSubviewAlphaAnimate(bool animated) {
    // Each call flips the bars; the argument only decides whether they fade or switch at once.
    m_barsShown = !m_barsShown;
    const bool shown = m_barsShown;
    // A bar that is not shown takes no touches, as on the phone.
    m_bottomView->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    m_topBar->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // The target state is captured by value, so this fade keeps its own direction even if the flag
    // flips again.
    auto apply = [this, shown] {
        UIView::setAlpha(m_topBar, shown ? 1 : 0);
        UIView::setAlpha(m_bottomView, shown ? 1 : 0);
    };
    if (animated) {
        UIView::animate(kBarsSeconds, apply);
    } else {
        apply();
    }
}

void RVPhotoPickerPreviewVC::configBottomBarStatus(int index, bool freshCount) {
    const auto& config = m_manager->configuration();
    // Counts are pushed only after the selection may have changed, not on every scroll step.
    if (freshCount) {
        m_bottomView->refreshBarViewStateWithAllListCount(
            m_manager->selectedCount(), int(m_modelArray.size()), m_manager->selectedVideoCount(),
            config->photoCanEdit(), config->videoCanEdit());
    }
    // An empty list or a stray index leaves the edit button as the refresh above set it.
    if (m_modelArray.isEmpty() || index < 0 || index >= m_modelArray.size()) {
        return;
    }
    const RVPhotoItemPtr& item = m_modelArray.at(index);
    // A video page follows the video setting alone, whatever else is selected.
    if (item->subType == RVPhotoItem::kSubTypeVideo) {
        m_bottomView->canEdit(config->videoCanEdit());
        return;
    }
    const QList<RVPhotoItemPtr>& selected = m_manager->selectedArray();
    // A photo can be edited only while it is the single selected item: with two photos picked,
    // editing is off on both pages, and it is off on a page whose own mark was removed.
    const bool photoRule = config->photoCanEdit() && selected.size() == 1 && selected.first() == item;
    // The photo rule applies when photos and videos may be mixed or no video is picked. Otherwise
    // a photo page takes the video setting, because the selection already holds a video.
    if (config->selectTogether() || m_manager->selectedVideoArray().isEmpty()) {
        m_bottomView->canEdit(photoRule);
    } else {
        m_bottomView->canEdit(config->videoCanEdit());
    }
}

// ---- Actions ----

void RVPhotoPickerPreviewVC::navLeftClick() {
    // The delegate is told before the pop, while this screen is still on the stack.
    if (m_delegate) {
        m_delegate->photoPickerPreviewDidPop();
    }
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}

void RVPhotoPickerPreviewVC::showRefusal(const QString& title) {
    auto* alert =
        UIAlertController::alertControllerWithTitle(title, QString(), UIAlertControllerStyle::Alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(QStringLiteral("我知道了"), UIAlertActionStyle::Default, {}));
    presentViewController(alert, true);
}

void RVPhotoPickerPreviewVC::navRightBtnClick() {
    // viewDidAppear normally sets the current item; a click before that takes it from the index.
    if (!m_currentModel) {
        if (m_modelArray.isEmpty()) {
            return;
        }
        m_currentModel = m_modelArray.at(m_currentModelIndex);
    }
    // The page stays in m_modelArray when its mark is removed, so the same button can pick it
    // again.
    if (m_manager->selectedArray().contains(m_currentModel)) {
        m_manager->selectedListdeletePhotoModel(m_currentModel);
        showSelection(false);
    } else {
        // The pages were all picked when the screen opened, so this refuses nothing in practice;
        // it keeps the limits should a page ever become pickable that was not.
        const QString refusal = m_manager->maximumOfJudgment(m_currentModel);
        if (!refusal.isEmpty()) {
            showRefusal(refusal);
            return;
        }
        m_manager->selectedListAddPhotoModel(m_currentModel);
        showSelection(true);
    }
    // The selection has changed, so the counts are refreshed along with the edit button.
    configBottomBarStatus(m_currentModelIndex, true);
}

void RVPhotoPickerPreviewVC::navSinglePicSelectClick() {
    // Choosing the single picture is the same as sending it, so this makes the call the done
    // button makes.
    if (m_delegate) {
        m_delegate->photoPickerPreviewDidClickSendBtn();
    }
}

void RVPhotoPickerPreviewVC::bottomBarDidClickOriginalBtn() {
    // Flipped before the delegate is told, so a delegate that reads the manager finds the new
    // value.
    m_manager->setIsOriginal(!m_manager->isOriginal());
    if (m_delegate) {
        m_delegate->photoPickerPreviewDidClickOriginalBtn();
    }
}

void RVPhotoPickerPreviewVC::bottomBarDidClickEditBtn() {
    const RVPhotoItemPtr item =
        m_currentModel ? m_currentModel : (m_modelArray.isEmpty() ? nullptr : m_modelArray.first());
    if (!item) {
        return;
    }
    QPointer<RVPhotoPickerPreviewVC> self(this);
    // The picture may arrive after the screen has closed, and then no editor is opened.
    RVPhotoPickerHelper::getPhotoOriginalImage(item, [self](const QImage& image, const RVPhotoItemPtr&) {
        if (self) {
            self->openPaintEditor(image);
        }
    });
}

void RVPhotoPickerPreviewVC::openPaintEditor(const QImage& image) {
    const auto& maker = RVPhotoPickerScreens::paintEditorMaker();
    // The editor comes from a hook that may be empty, and it needs a stack to be pushed on.
    // Without either the click is only logged.
    if (!maker || !navigationController()) {
        logInfo(QStringLiteral("doodle editor is not available"));
        return;
    }
    QPointer<RVPhotoPickerPreviewVC> self(this);
    UIViewController* editor = maker(image, [self](const QImage& painted) {
        if (self) {
            self->didSendPaintedImage(painted);
        }
    });
    // The maker may return nothing; then this screen stays in front.
    if (editor) {
        navigationController()->pushViewController(editor, true);
    }
}

void RVPhotoPickerPreviewVC::didSendPaintedImage(const QImage& painted) {
    UINavigationController* navigation = navigationController();
    if (m_isTopPhotoPreview) {
        if (m_didTopPhotoPreviewSendEditPhotoBlock) {
            m_didTopPhotoPreviewSendEditPhotoBlock(RVEditPhotoItem::factoryEditImageModel(painted));
        }
        // Back past the editor and this screen to the chat that opened the preview.
        if (navigation) {
            const QList<UIViewController*> stack = navigation->viewControllers();
            // The stack ends with this screen and the editor, so the third from the end opened the
            // preview: with three screens the target is index 0, with five it is index 2. A
            // shorter stack is left as it is.
            const int target = int(stack.size()) - 3;
            if (target >= 0) {
                navigation->popToViewController(stack.at(target), true);
            }
        }
        return;
    }
    if (m_delegate) {
        m_delegate->photoPickerPreviewDidSendEdit(painted);
    }
    // Outside top-photo mode the whole stack that holds the picker is dismissed, not just the
    // editor. Without a stack the screen dismisses itself.
    if (navigation) {
        navigation->dismissViewController(true);
    } else {
        dismissViewController(true);
    }
}

void RVPhotoPickerPreviewVC::bottomBarDidClickDoneBtn() {
    if (m_modelArray.isEmpty()) {
        return;
    }
    // A top photo is exported here; in the normal picker the delegate does the sending.
    if (m_isTopPhotoPreview) {
        exportTopPhoto();
        return;
    }
    if (m_delegate) {
        m_delegate->photoPickerPreviewDidClickSendBtn();
    }
}

void RVPhotoPickerPreviewVC::exportTopPhoto() {
    QWidget* keyWindow = UIWindow::keyWindow();
    // The message sits on the key window rather than on this view, so it stays up if the screen
    // closes during the export.
    if (keyWindow) {
        rv_showActivityMessage(keyWindow, kProcessingText);
    }
    // The result reaches the composer even when the screen went away meanwhile.
    QPointer<RVPhotoPickerPreviewVC> self(this);
    RVPhotoPickerExport::exportItems(
        m_manager->selectedArray(), m_manager->isOriginal(),
        [self, send = m_didTopPhotoPreviewSendPhotoBlock](const RVPhotoPickerExport::Result& result) {
            // The window is looked up again, since another one may have become key meanwhile.
            if (QWidget* window = UIWindow::keyWindow()) {
                rv_hideHUD(window);
            }
            if (send) {
                send(result.items);
            }
            // The pop happens only if the screen still exists and is still on a stack, and after
            // the items were handed over.
            if (self && self->navigationController()) {
                self->navigationController()->popViewController(true);
            }
        });
}
