#pragma once

#include "RVButton.h"
#include "RVGoodsDetailBannerCell.h"
#include "RVGoodsDetailBottomView.h"
#include "RVGoodsDetailItem.h"
#include "RVGoodsDetailMenuView.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QHash>
#include <QPointer>
#include <QSize>
#include <QUrl>

// The goods detail page of one SKU: the banner row (pictures, brand, name, price, bonus and
// the option chooser) and one row per detail picture, under its own fading top bar with
// the tabs "商品" and "详情", over a bottom bar that shares the SKU on show. Choosing another
// option value reloads the page for that value's SKU.
class RVGoodsDetailController : public UIViewController,
                                private UITableViewDataSource,
                                private UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVGoodsDetailController(QObject* parent = nullptr);
    ~RVGoodsDetailController() override;

    // Set by the opener before the page loads; never changed by the page.
    void setSkuId(const QString& skuId) { m_skuId = skuId; }
    [[nodiscard]] const QString& skuId() const { return m_skuId; }
    // The SKU on show (or being asked for): what the share sends.
    [[nodiscard]] const QString& currentSkuId() const { return m_currentSkuId; }
    [[nodiscard]] const RVGoodsDetailItem& detailItem() const { return m_detailItem; }

    [[nodiscard]] RVGoodsDetailMenuView* topMenuView() const { return m_topMenuView; }
    [[nodiscard]] RVGoodsDetailBottomView* bottomMenuView() const { return m_bottomMenuView; }
    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] RVButton* floatingBtn() const { return m_floatingBtn; }
    [[nodiscard]] RVGoodsDetailBannerCell* bannerCell() const { return m_bannerCell; }

    void reqForShare();
    void reqForChangeSku(const RVGoodsSkuInfoItem& value);
    // Scrolls for a tab: 0 to the top, 1 so that the pictures start under the top bar.
    void scrollToTab(int index);

    // Registers the page under its class name (routes name it with the SKU id as argument).
    static void registerScreen();

    // The page's name: its bar is its own, so its back buttons say it.
    inline static const QString kTitle = QStringLiteral("商品详情");

    // Where the section under the top bar is read, below the top of the visible area.
    [[nodiscard]] static int threshold();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void createUI();
    void configUnReadMessageCount();
    void reqForDetail();
    void requestDetail(const QString& skuId, bool showLoading);
    void showFailure(const QString& message);
    void goBack();

    int numberOfSectionsInTableView(UITableView* tableView) override;
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    QString m_skuId;
    QString m_currentSkuId;
    RVGoodsDetailItem m_detailItem;
    QHash<QUrl, QSize> m_pictureSizes;
    QPointer<RVGoodsDetailMenuView> m_topMenuView;
    QPointer<UITableView> m_listTableView;
    QPointer<RVGoodsDetailBottomView> m_bottomMenuView;
    QPointer<RVButton> m_floatingBtn;
    QPointer<RVGoodsDetailBannerCell> m_bannerCell;
    double m_lastOffset = 0;
    int m_lastSection = 0;
    bool m_browserOpened = false;
    quint64 m_requestTag = 0;
};
