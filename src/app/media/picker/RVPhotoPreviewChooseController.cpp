/*
 * Shows a list of photos as full-screen pages under a custom bar with the position, a back button
 * and a delete button. The first layout with a real width jumps to the starting index; from then
 * on scrolling keeps m_currentModelIndex in step with the page in view, and both the title and the
 * delete read that index. A tap on a page fades the bar in or out. The photos and the starting
 * index need to be in place before the view loads, because the title is built then.
 */
#include "RVPhotoPreviewChooseController.h"

#include "DeviceProfile.h"
#include "RVButton.h"
#include "RVCustomNavigationView.h"
#include "RVPhotoPickerPreviewCell.h"
#include "RVPhotoPreviewPages.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UINavigationController.h"
#include "UIView.h"

#include <QPointer>

// The stack's own bar is hidden because setupUI() puts a custom one over the pages; with the
// interactive pop off, the back button goes through leave().
RVPhotoPreviewChooseController::RVPhotoPreviewChooseController() {
    setPrefersNavigationBarHidden(true);
    setInteractivePopDisabled(true);
    setHidesBottomBarWhenPushed(true);
}

RVPhotoPreviewChooseController::~RVPhotoPreviewChooseController() = default;

void RVPhotoPreviewChooseController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVPhotoPreviewChooseController"),
        [](const QString&) { return new RVPhotoPreviewChooseController; }, false);
}

void RVPhotoPreviewChooseController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::black);
    setupUI();
}

void RVPhotoPreviewChooseController::setupUI() {
    m_pages = std::make_unique<RVPhotoPreviewPages>(view(), this, this);

    m_customNavigationView = new RVCustomNavigationView(QString(), 0, view());
    UIView::setBackgroundColor(m_customNavigationView, Qt::white);
    m_customNavigationView->setupRightBtnWithNormalImage(QStringLiteral("btn_nav_delete_normal"),
                                                         QStringLiteral("btn_nav_delete_pressed"));
    if (QWidget* right = m_customNavigationView->rightBtn()) {
        right->setAccessibleName(QStringLiteral("删除"));
    }
    // The bar's blocks hold a guarded pointer, which turns null once the controller is destroyed,
    // so a late click does nothing.
    QPointer<RVPhotoPreviewChooseController> self(this);
    m_customNavigationView->setDidClickBackBtnBlock([self] {
        if (self) {
            self->leave();
        }
    });
    m_customNavigationView->setDidClickRightBtnBlock([self] {
        if (self) {
            self->didPreviewChooseCtlDeleteBtnClick();
        }
    });
    updateTitle();
    UIView::setNeedsLayout(view());
}

void RVPhotoPreviewChooseController::viewDidLayoutSubviews() {
    // A layout pass that comes before setupUI() has neither pages nor a bar to place.
    if (!m_pages) {
        return;
    }
    const QRect bounds = view()->rect();
    m_pages->layout(bounds);
    const int height = DeviceProfile::current().hasBottomInset() ? 88 : 64;
    m_customNavigationView->setGeometry(0, 0, bounds.width(), height);
    m_customNavigationView->raise();
    // Done once, since later layouts must not pull the user back to the starting page. The flag is
    // set before the jump so that scrollViewDidScroll() accepts the offsets the jump causes.
    if (!m_openedAtIndex && bounds.width() > 0) {
        m_openedAtIndex = true;
        m_pages->scrollToPage(m_currentModelIndex);
    }
}

void RVPhotoPreviewChooseController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // Runs the same toggle as a tap: a bar at full alpha fades out once the screen has appeared,
    // and the next tap brings it back.
    configCustomNavigationViewStatus();
}

UICollectionView* RVPhotoPreviewChooseController::collectionView() const {
    return m_pages ? m_pages->collectionView() : nullptr;
}

RVPhotoPickerPreviewCell* RVPhotoPreviewChooseController::cellAtIndex(int index) const {
    return m_pages ? m_pages->cellAtIndex(index, int(m_modelArray.size())) : nullptr;
}

void RVPhotoPreviewChooseController::updateTitle() {
    m_customNavigationView->setTitle(
        QStringLiteral("%1/%2").arg(m_currentModelIndex + 1).arg(m_modelArray.size()));
}

void RVPhotoPreviewChooseController::configCustomNavigationViewStatus() {
    // The state is read from the alpha itself, with no separate flag: exactly 1 means shown and
    // fades to 0, anything else fades to 1.
    const bool shown = UIView::alpha(m_customNavigationView) == 1.0;
    // A faded-out bar takes no touches, as on the phone.
    m_customNavigationView->setAttribute(Qt::WA_TransparentForMouseEvents, shown);
    UIView::animate(kFadeSeconds, [this, shown] { UIView::setAlpha(m_customNavigationView, shown ? 0 : 1); });
}

int RVPhotoPreviewChooseController::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_modelArray.size());
}

UICollectionViewCell* RVPhotoPreviewChooseController::cellForItemAtIndexPath(UICollectionView*,
                                                                             const IndexPath& indexPath) {
    RVPhotoPickerPreviewCell* cell =
        m_pages->dequeuePage(indexPath, m_modelArray.at(indexPath.item()), int(m_modelArray.size()));
    QPointer<RVPhotoPreviewChooseController> self(this);
    cell->setCellTapClick([self] {
        if (self) {
            self->configCustomNavigationViewStatus();
        }
    });
    return cell;
}

void RVPhotoPreviewChooseController::willDisplayCell(UICollectionView*, UICollectionViewCell* cell,
                                                     const IndexPath&) {
    RVPhotoPreviewPages::pageWillDisplay(cell);
}

void RVPhotoPreviewChooseController::didEndDisplayingCell(UICollectionView*, UICollectionViewCell* cell,
                                                          const IndexPath&) {
    RVPhotoPreviewPages::pageDidEndDisplaying(cell);
}

void RVPhotoPreviewChooseController::scrollViewDidScroll(UIScrollView* scrollView) {
    // Until the opening jump, an offset of 0 would overwrite the starting index with the first
    // page, so scrolling is ignored.
    if (scrollView != collectionView() || !m_openedAtIndex) {
        return;
    }
    m_currentModelIndex =
        RVPhotoPreviewPages::pageIndexForOffset(scrollView->contentOffset().x(), int(m_modelArray.size()));
}

void RVPhotoPreviewChooseController::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    if (scrollView == collectionView()) {
        // The index follows every scroll step, but the text changes only once the page has
        // settled.
        updateTitle();
    }
}

void RVPhotoPreviewChooseController::didPreviewChooseCtlDeleteBtnClick() {
    auto* sheet = UIAlertController::alertControllerWithTitle(QString(), kDeleteQuestion,
                                                              UIAlertControllerStyle::ActionSheet);
    QPointer<RVPhotoPreviewChooseController> self(this);
    // The sheet does not capture an index: the page removed is the one current when the action
    // fires.
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("删除"), UIAlertActionStyle::Destructive,
                                                    [self](UIAlertAction*) {
                                                        if (self) {
                                                            self->deleteCurrentPage();
                                                        }
                                                    }));
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, {}));
    presentViewController(sheet, true);
}

void RVPhotoPreviewChooseController::deleteCurrentPage() {
    // The owner is told first, while the index still refers to the list before the removal.
    if (m_didPreviewChooseCtlDeleteBlock) {
        m_didPreviewChooseCtlDeleteBlock(m_currentModelIndex);
    }
    if (m_currentModelIndex >= m_modelArray.size()) {
        leave();
        return;
    }
    // The last remaining photo is not removed from the array; the screen just pops, so the index
    // stays 0.
    if (m_modelArray.size() == 1) {
        leave();
    } else {
        m_modelArray.removeAt(m_currentModelIndex);
        collectionView()->reloadData();
    }
    // Removing the final page leaves the index one past the end: with 3 photos at index 2, the
    // size drops to 2, the index steps back to 1 and the title reads 2/2. Removing an earlier page
    // keeps the index, which now names the photo that followed.
    if (m_currentModelIndex >= m_modelArray.size()) {
        --m_currentModelIndex;
    }
    updateTitle();
}

void RVPhotoPreviewChooseController::leave() {
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}
