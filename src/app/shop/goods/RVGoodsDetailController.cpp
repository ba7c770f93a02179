/*
 * Runs the goods page: it requests a SKU's detail, keeps the parsed reply in m_detailItem and lets
 * the table draw from that. viewDidLoad builds the views before the first request goes out; a chip
 * tap in the banner row stores the choice, moves m_currentSkuId and requests again without the
 * loading placeholder. m_requestTag lets a reply through only if no newer request was made.
 * Scrolling drives the bar's fade, the selected tab and the back-to-top button, while a tab tap
 * scrolls the table. Blocks that reach back to the page hold a QPointer, so a late call after its
 * deletion does nothing.
 */
#include "RVGoodsDetailController.h"

#include "DeviceProfile.h"
#include "RVAccountManager.h"
#include "RVButton.h"
#include "RVChatListDBHelper.h"
#include "RVGoodsDetailBannerCell.h"
#include "RVGoodsDetailBottomView.h"
#include "RVGoodsDetailMenuView.h"
#include "RVGoodsDetailPictureCell.h"
#include "RVGoodsShare.h"
#include "RVRecommandHeadView.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"

#include <QJsonValue>

namespace {

constexpr qint64 kPlaceholderLoading = 0;
constexpr qint64 kPlaceholderFailed = 6;
constexpr double kHeaderHeight = 40;

bool bottomInset() {
    return DeviceProfile::current().hasBottomInset();
}

} // namespace

RVGoodsDetailController::RVGoodsDetailController(QObject* parent) : UIViewController(parent) {
    setTitle(kTitle);
    setPrefersNavigationBarHidden(true);
    setHidesBottomBarWhenPushed(true);
}

RVGoodsDetailController::~RVGoodsDetailController() {
    if (isViewLoaded()) {
        rv_hideHUD(view());
    }
}

void RVGoodsDetailController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVGoodsDetailController"), [](const QString& argument) {
        auto* page = new RVGoodsDetailController();
        // The id must be set before the view loads, because viewDidLoad copies it into
        // m_currentSkuId.
        page->setSkuId(argument);
        return page;
    });
}

// Both values are the top bar's height plus 31: 88 + 31 = 119 and 64 + 31 = 95. scrollToTab and
// scrollViewDidScroll share it, so a tab's scroll stops just where the scroll handler reads that
// tab's section.
int RVGoodsDetailController::threshold() {
    return bottomInset() ? 119 : 95;
}

void RVGoodsDetailController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    // Must come before reqForDetail, which asks for m_currentSkuId and not for m_skuId.
    m_currentSkuId = m_skuId;
    createUI();
    configUnReadMessageCount();
    yf_removePlaceholderView(view());
    rv_hideHUD(view());
    m_listTableView->reloadData();
    reqForDetail();
}

void RVGoodsDetailController::createUI() {
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(Qt::white);
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_listTableView->setEstimatedRowHeight(100);
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    m_listTableView->registerClass<RVGoodsDetailBannerCell>(RVGoodsDetailBannerCell::kReuseIdentifier);
    m_listTableView->registerClass<RVGoodsDetailPictureCell>(RVGoodsDetailPictureCell::kReuseIdentifier);

    m_bottomMenuView = new RVGoodsDetailBottomView(view());
    const QPointer<RVGoodsDetailController> weak(this);
    m_bottomMenuView->clickShareBtnBlock = [weak] {
        if (weak) {
            weak->reqForShare();
        }
    };

    m_topMenuView = new RVGoodsDetailMenuView(view());
    m_topMenuView->setPageTitle(title());
    m_topMenuView->clickBackBtnBlock = [weak] {
        if (weak) {
            weak->goBack();
        }
    };
    m_topMenuView->clickQuickEntryBtnBlock = [] {};
    m_topMenuView->clickTabIndexBlock = [weak](int index) {
        if (weak) {
            weak->scrollToTab(index);
        }
    };

    m_floatingBtn = new RVButton(view());
    m_floatingBtn->setImageNamed(QStringLiteral("btn_topback"));
    m_floatingBtn->setImageNamed(QStringLiteral("btn_topback_pre"), RVButton::State::Highlighted);
    m_floatingBtn->setAccessibleName(QStringLiteral("回到顶部"));
    m_floatingBtn->hide();
    connect(m_floatingBtn, &RVButton::clicked, this, [this] {
        m_listTableView->setContentOffset({0, 0}, true);
    });
    // Places the new views at once; it comes last because it uses all four of them.
    viewDidLayoutSubviews();
}

void RVGoodsDetailController::viewDidLayoutSubviews() {
    // The table stands for all four views, since createUI makes them together; a layout pass
    // before that returns here.
    if (!m_listTableView) {
        return;
    }
    const int width = view()->width();
    const int height = view()->height();
    const int bottomHeight = bottomInset() ? 98 : 64;
    m_bottomMenuView->setGeometry(0, height - bottomHeight, width, bottomHeight);
    // The table starts at 0, beneath the top bar, so the pictures show through while the bar is
    // still transparent. On a 375 by 667 view without a bottom inset the table is 603 high, and
    // the floating button sits at (316, 533), 26 above the bottom bar.
    m_listTableView->setGeometry(0, 0, width, height - bottomHeight);
    m_topMenuView->setGeometry(0, 0, width, bottomInset() ? 88 : 64);
    m_floatingBtn->setGeometry(width - 15 - 44, height - (bottomInset() ? 124 : 90) - 44, 44, 44);
}

void RVGoodsDetailController::configUnReadMessageCount() {
    // With a uid of 0 or less the && stops before the message count is read, and the dot stays
    // off.
    m_topMenuView->configRedPointViewShow(RVAccountManager::currentUid() > 0 &&
                                          RVChatListDBHelper::selectUnReadMessageCount() > 0);
}

void RVGoodsDetailController::reqForDetail() {
    // The page shows, and a retry reloads, the SKU that the share would send.
    requestDetail(m_currentSkuId, true);
}

void RVGoodsDetailController::reqForChangeSku(const RVGoodsSkuInfoItem& value) {
    requestDetail(value.sku_id, false);
}

// showLoading is false for a chip change, so the old content stays on screen until the reply
// replaces it.
void RVGoodsDetailController::requestDetail(const QString& skuId, bool showLoading) {
    if (showLoading) {
        yf_showPlaceholderViewWithType(view(), kPlaceholderLoading, nullptr);
        // Keeps the bar above the placeholder, so the back button can still be reached.
        m_topMenuView->raise();
    }
    // Only the newest request counts: a quick second chip tap overtakes the first.
    const quint64 tag = ++m_requestTag;
    const QPointer<RVGoodsDetailController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.goods.detail"), {{QStringLiteral("sku_id"), skuId}},
        [weak, tag](unsigned int status, int, const QString& msg, const QVariant& data) {
            // Suppose the first load has tag 1 and two quick chip taps take 2 and 3: the reply to
            // 2 meets m_requestTag 3 and is dropped, even if it is a failure. weak is tested first
            // because the later tests read through it.
            if (!weak || tag != weak->m_requestTag || !weak->m_listTableView || !weak->m_topMenuView) {
                return;
            }
            if (status != 0) {
                weak->showFailure(msg);
                return;
            }
            yf_removePlaceholderView(weak->view());
            // The item is replaced whole before the reload, as the data source methods read it.
            // This also replaces the option choice stored by skuChangeBlock with the one in the
            // reply.
            weak->m_detailItem = RVGoodsDetailItem::fromJson(QJsonValue::fromVariant(data));
            weak->m_listTableView->reloadData();
        });
}

// The retry goes through reqForDetail, so after a failed chip change it asks for the newly chosen
// SKU, which m_currentSkuId already holds.
void RVGoodsDetailController::showFailure(const QString& message) {
    const QPointer<RVGoodsDetailController> weak(this);
    yf_showPlaceholderViewWithType(view(), kPlaceholderFailed, message, [weak] {
        if (weak) {
            weak->reqForDetail();
        }
    });
    m_topMenuView->raise();
}

void RVGoodsDetailController::reqForShare() {
    RVGoodsShare::shareGoods(m_currentSkuId, view());
}

void RVGoodsDetailController::goBack() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    // As the only page in its navigation it has nothing to pop back to, so the navigation itself
    // is dismissed.
    if (navigation->viewControllers().size() == 1) {
        navigation->dismissViewController(true);
    } else {
        navigation->popViewController(true);
    }
}

void RVGoodsDetailController::scrollToTab(int index) {
    if (index != 1) {
        m_listTableView->setContentOffset({0, 0}, true);
        return;
    }
    // Without detail pictures there is no first picture row: the section's head stands in.
    const QRectF target = m_listTableView->numberOfRowsInSection(1) > 0
                              ? m_listTableView->rectForRowAtIndexPath(IndexPath::forRow(0, 1))
                              : m_listTableView->rectForHeaderInSection(1);
    // The inner max keeps the upper bound at 0 or more, since std::clamp needs its bounds in
    // order. With a threshold of 95, a target at 700 gives 605, or 500 if the table can scroll no
    // further; a target at 60 gives 0.
    const double maximum = m_listTableView->maximumContentOffset().y();
    m_listTableView->setContentOffset(
        {0, std::clamp(target.top() - threshold(), 0.0, std::max(0.0, maximum))}, true);
}

int RVGoodsDetailController::numberOfSectionsInTableView(UITableView*) {
    return 2;
}

int RVGoodsDetailController::numberOfRowsInSection(UITableView*, int section) {
    // The banner row exists even before the first reply, drawn from an empty item, while the
    // picture section has no rows until a reply brings addresses.
    return section == 0 ? 1 : int(m_detailItem.skuItem.sku_images.size());
}

UITableViewCell* RVGoodsDetailController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    const QPointer<RVGoodsDetailController> weak(this);
    if (indexPath.section == 0) {
        auto* cell = static_cast<RVGoodsDetailBannerCell*>(tableView->dequeueReusableCellWithIdentifier(
            RVGoodsDetailBannerCell::kReuseIdentifier, indexPath));
        cell->configBannerCell(m_detailItem);
        // The flag makes the next viewWillDisappear and viewDidDisappear skip the banner's calls;
        // viewDidDisappear then clears it.
        cell->browserImageBlock = [weak](int) {
            if (weak) {
                weak->m_browserOpened = true;
            }
        };
        // The block is stored in the cell itself, so it refers to the cell through a guarded
        // pointer and checks it before reading the choice.
        const QPointer<RVGoodsDetailBannerCell> chooser(cell);
        cell->skuChangeBlock = [weak, chooser](const RVGoodsSkuInfoItem& value) {
            if (weak) {
                // The page's item holds the choice, so a reload before the new SKU's reply
                // draws the chip just chosen, not the one the last reply marked.
                if (chooser) {
                    weak->m_detailItem.infoItem.goodsSkuList = chooser->detailItem().infoItem.goodsSkuList;
                }
                // Moves before the reply arrives, so a share or a retry in the meantime already
                // uses the new SKU.
                weak->m_currentSkuId = value.sku_id;
                weak->reqForChangeSku(value);
            }
        };
        m_bannerCell = cell;
        return cell;
    }
    auto* cell = static_cast<RVGoodsDetailPictureCell*>(
        tableView->dequeueReusableCellWithIdentifier(RVGoodsDetailPictureCell::kReuseIdentifier, indexPath));
    // at() needs a valid index, so a row past the end of the list is not configured.
    if (indexPath.row < m_detailItem.skuItem.sku_images.size()) {
        cell->configList(m_detailItem.skuItem.sku_images.at(indexPath.row));
    }
    cell->pictureDidLoadBlock = [weak](const QUrl& address, QSize size) {
        // Only a changed size causes a reload. A reload sets the cells up again, and a picture
        // reporting the same size once more would otherwise start the next reload, without end. An
        // unknown address yields an invalid QSize, which differs from a real picture's size.
        if (weak && weak->m_pictureSizes.value(address) != size) {
            weak->m_pictureSizes.insert(address, size);
            weak->m_listTableView->reloadData();
        }
    };
    return cell;
}

double RVGoodsDetailController::heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    if (indexPath.section == 0) {
        return RVGoodsDetailBannerCell::heightForItem(m_detailItem, tableView->width());
    }
    // value() gives an empty address for a row past the end, and an invalid size for a picture not
    // yet measured; heightForPicture has to cope with that until pictureDidLoadBlock stores the
    // size.
    const QString address = m_detailItem.skuItem.sku_images.value(indexPath.row);
    return RVGoodsDetailPictureCell::heightForPicture(m_pictureSizes.value(QUrl(address)));
}

double RVGoodsDetailController::heightForHeaderInSection(UITableView*, int section) {
    return section == 1 ? kHeaderHeight : 0;
}

QWidget* RVGoodsDetailController::viewForHeaderInSection(UITableView*, int section) {
    if (section != 1) {
        return nullptr;
    }
    auto* head = new RVRecommandHeadView();
    head->resize(DeviceProfile::current().screenWidth, int(kHeaderHeight));
    return head;
}

void RVGoodsDetailController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void RVGoodsDetailController::scrollViewDidScroll(UIScrollView* scrollView) {
    const double y = scrollView->contentOffset().y();
    const int t = threshold();
    // Pulling down past the top makes y negative and leaves the fade as it was.
    if (y >= 0) {
        // On a 375-wide screen with a threshold of 95 the divisor is 280: y = 140 gives 0.5 and y
        // = 280 gives 1. Further down the value exceeds 1, and the bar clamps it where it draws.
        m_topMenuView->configTopBarViewStatus(y / (DeviceProfile::current().screenWidth - t));
    }
    // Shown only while the offset grows beyond the threshold: with 95, going from 200 to 210 shows
    // it and going back to 205 hides it. The comparison has to come before m_lastOffset is
    // updated.
    m_floatingBtn->setVisible(y > m_lastOffset && y > t);
    m_lastOffset = y;
    const auto path =
        m_listTableView->indexPathForRowAtPoint(QPointF(scrollView->contentOffset().x(), y + t));
    int section = path ? path->section : 0;
    // A point on the section head lies on no row, so path is empty there; the section's rectangle
    // then decides. Without this the head would count as section 0.
    if (!path && m_listTableView->numberOfSections() > 1 &&
        m_listTableView->rectForSection(1).contains(QPointF(0, y + t))) {
        section = 1;
    }
    // A scroll started by a tab tap is not a drag, and the tap has already moved the tab line, so
    // the tabs are left alone. m_lastSection keeps its old value meanwhile and is compared again
    // at the next scroll by hand.
    if (section != m_lastSection && (scrollView->isDragging() || scrollView->isDecelerating())) {
        m_topMenuView->configTopBarViewSelectStatus(section == 1 ? 1 : 0);
        m_lastSection = section;
    }
}

void RVGoodsDetailController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (m_bannerCell) {
        m_bannerCell->vc_viewDidAppear();
    }
}

void RVGoodsDetailController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    if (m_bannerCell && !m_browserOpened) {
        m_bannerCell->vc_viewWillDisappear();
    }
}

void RVGoodsDetailController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    if (m_bannerCell && !m_browserOpened) {
        m_bannerCell->vc_viewDidDisappear();
    }
    // Cleared last, because both disappear methods test it.
    m_browserOpened = false;
}
