#include "RVPhotoPreviewChooseController.h"

#include "DeviceProfile.h"
#include "RVButton.h"
#include "RVCustomNavigationView.h"
#include "RVPhotoPickerPreviewCell.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UICollectionViewFlowLayout.h"
#include "UINavigationController.h"
#include "UIView.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSideInset = 10;

QSize screenSize() {
    return DeviceProfile::current().screenSize();
}

} // namespace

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
    m_flowLayout = std::make_shared<UICollectionViewFlowLayout>();
    m_flowLayout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    m_flowLayout->setItemSize(QSizeF(screenSize()));
    m_flowLayout->setMinimumLineSpacing(kPageSpacing);
    m_flowLayout->setMinimumInteritemSpacing(0);
    m_flowLayout->setSectionInset({0, double(kSideInset), 0, double(kSideInset)});
    m_collectionView = new UICollectionView(m_flowLayout, view());
    m_collectionView->setPagingEnabled(true);
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    m_collectionView->setAlwaysBounceVertical(false);
    m_collectionView->setAllowsSelection(false);
    m_collectionView->registerClass<RVPhotoPickerPreviewCell>(RVPhotoPickerPreviewCell::kReuseIdentifier);
    m_collectionView->setDataSource(this);
    m_collectionView->setDelegate(this);

    m_customNavigationView = new RVCustomNavigationView(QString(), 0, view());
    UIView::setBackgroundColor(m_customNavigationView, Qt::white);
    m_customNavigationView->setupRightBtnWithNormalImage(QStringLiteral("btn_nav_delete_normal"),
                                                         QStringLiteral("btn_nav_delete_pressed"));
    if (QWidget* right = m_customNavigationView->rightBtn()) {
        right->setAccessibleName(QStringLiteral("删除"));
    }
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
    if (!m_collectionView) {
        return;
    }
    const QRect bounds = view()->rect();
    m_collectionView->setGeometry(-kSideInset, 0, bounds.width() + 2 * kSideInset, bounds.height());
    const int height = DeviceProfile::current().hasBottomInset() ? 88 : 64;
    m_customNavigationView->setGeometry(0, 0, bounds.width(), height);
    m_customNavigationView->raise();
    if (!m_openedAtIndex && bounds.width() > 0) {
        m_openedAtIndex = true;
        const double x =
            double(screenSize().width()) * m_currentModelIndex + m_currentModelIndex * kPageSpacing;
        m_collectionView->setContentOffset(QPointF(x, 0));
    }
}

void RVPhotoPreviewChooseController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    configCustomNavigationViewStatus();
}

RVPhotoPickerPreviewCell* RVPhotoPreviewChooseController::cellAtIndex(int index) const {
    if (!m_collectionView || index < 0 || index >= m_modelArray.size()) {
        return nullptr;
    }
    return qobject_cast<RVPhotoPickerPreviewCell*>(m_collectionView->cellForItemAtIndexPath({0, index}));
}

void RVPhotoPreviewChooseController::updateTitle() {
    m_customNavigationView->setTitle(
        QStringLiteral("%1/%2").arg(m_currentModelIndex + 1).arg(m_modelArray.size()));
}

void RVPhotoPreviewChooseController::configCustomNavigationViewStatus() {
    const bool shown = UIView::alpha(m_customNavigationView) == 1.0;
    // A faded-out bar takes no touches, as on the phone.
    m_customNavigationView->setAttribute(Qt::WA_TransparentForMouseEvents, shown);
    UIView::animate(kFadeSeconds, [this, shown] { UIView::setAlpha(m_customNavigationView, shown ? 0 : 1); });
}

int RVPhotoPreviewChooseController::numberOfItemsInSection(UICollectionView*, int) {
    return int(m_modelArray.size());
}

UICollectionViewCell* RVPhotoPreviewChooseController::cellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const IndexPath& indexPath) {
    auto* cell =
        static_cast<RVPhotoPickerPreviewCell*>(collectionView->dequeueReusableCellWithReuseIdentifier(
            RVPhotoPickerPreviewCell::kReuseIdentifier, indexPath));
    cell->setModel(m_modelArray.at(indexPath.item()));
    cell->setAccessibleName(QStringLiteral("照片 %1/%2").arg(indexPath.item() + 1).arg(m_modelArray.size()));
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
    if (auto* page = qobject_cast<RVPhotoPickerPreviewCell*>(cell)) {
        page->resetScale();
    }
}

void RVPhotoPreviewChooseController::didEndDisplayingCell(UICollectionView*, UICollectionViewCell* cell,
                                                          const IndexPath&) {
    if (auto* page = qobject_cast<RVPhotoPickerPreviewCell*>(cell)) {
        page->cancelRequest();
    }
}

void RVPhotoPreviewChooseController::scrollViewDidScroll(UIScrollView* scrollView) {
    if (scrollView != m_collectionView || !m_openedAtIndex) {
        return;
    }
    const double page = screenSize().width() + kPageSpacing;
    const int index = int(std::trunc((scrollView->contentOffset().x() + page / 2) / page));
    m_currentModelIndex = std::clamp(index, 0, std::max(0, int(m_modelArray.size()) - 1));
}

void RVPhotoPreviewChooseController::scrollViewDidEndDecelerating(UIScrollView* scrollView) {
    if (scrollView == m_collectionView) {
        updateTitle();
    }
}

void RVPhotoPreviewChooseController::didPreviewChooseCtlDeleteBtnClick() {
    auto* sheet = UIAlertController::alertControllerWithTitle(QString(), kDeleteQuestion,
                                                              UIAlertControllerStyle::ActionSheet);
    QPointer<RVPhotoPreviewChooseController> self(this);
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
    if (m_didPreviewChooseCtlDeleteBlock) {
        m_didPreviewChooseCtlDeleteBlock(m_currentModelIndex);
    }
    if (m_currentModelIndex >= m_modelArray.size()) {
        leave();
        return;
    }
    if (m_modelArray.size() == 1) {
        leave();
    } else {
        m_modelArray.removeAt(m_currentModelIndex);
        m_collectionView->reloadData();
    }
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
