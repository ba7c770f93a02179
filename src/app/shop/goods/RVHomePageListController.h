#pragma once

#include "PagingListContainerView.h"
#include "RVHomePageCategoryItem.h"
#include "RVHomePageListItem.h"
#include "RVPagedListLoader.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

#include <QJsonObject>
#include <QList>
#include <QVariantMap>

// One goods list of a category: pages "tamrino.goods.list" twenty rows at a time with
// pull-down, load-more footer and early loading, opens the goods detail on a row tap and shares
// a row's goods from its share button. A page of the home paging view, and the base of the
// earn-goods list.
class RVHomePageListController : public UIViewController,
                                 public PagingListContent,
                                 protected UITableViewDataSource,
                                 protected UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVHomePageListController(QObject* parent = nullptr);
    ~RVHomePageListController() override;

    // Set before the view loads.
    void setCategoryItem(const RVHomePageCategoryItem& item) { m_categoryItem = item; }
    [[nodiscard]] const RVHomePageCategoryItem& categoryItem() const { return m_categoryItem; }

    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] const QList<RVHomePageListItem>& dataList() const { return m_dataList; }
    // The parameters every request sends: "category_id", "get_adv" and "sort"; "limit" and
    // "page" come from the pager.
    [[nodiscard]] const QVariantMap& paramers() const { return m_paramers; }
    [[nodiscard]] const RVPagedListLoader& pager() const { return m_pager; }

    // Asks for page 1 (replacing the rows) or the next page (appended).
    void reqForListData(bool isAdd);
    void reqForShare(const RVHomePageListItem& item);
    // The early-loading hook: asks for the next page once, until a reply comes.
    void didMatchPreLoadingState();

    // PagingListContent
    QWidget* listView() override { return view(); }
    UIScrollView* listScrollView() override;
    void listViewDidScrollCallback(ScrollCallback callback) override {
        m_scrollCallback = std::move(callback);
    }

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // The earn-goods list puts its head over the table here.
    virtual void createListHead() {}
    // A first page came back with this data (before the rows are shown).
    virtual void didReceiveFirstPage(const QJsonObject& data) { Q_UNUSED(data); }
    // The user pulled the list down (before page 1 is asked for).
    virtual void willPullDown() {}
    void setSortParameter(int sort);

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

private:
    void createUI();
    void isShowTableViewFooterView(bool show);
    void applyFrameFixIfNeeded();
    void keepPlaceholderOnScreen();
    void handleReply(const RVPagedListLoader::Request& request, unsigned int status, const QString& msg,
                     const QVariant& data);

    RVHomePageCategoryItem m_categoryItem;
    // The view may go before the controller (a window torn down): replies check it.
    QPointer<UITableView> m_listTableView;
    QList<RVHomePageListItem> m_dataList;
    QVariantMap m_paramers;
    RVPagedListLoader m_pager;
    ScrollCallback m_scrollCallback;
};
