#pragma once

#include "PagingListContainerView.h"
#include "RVPagedListLoader.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QVariant>

class UITableView;

// A list of the mine tab that pages one interface: the first page when its view loads,
// pull-down and the failure placeholder's "重新加载" from page 1, the load-more footer (added
// after a full page) and the scroll preload for the next page, "暂无数据" when a successful
// reply leaves no rows. Subclasses name the interface, read and keep the rows, and make the rows.
class RVMinePagedListController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public PagingListContent {
    Q_OBJECT
public:
    explicit RVMinePagedListController(QObject* parent = nullptr);

    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }

    // Requests page 1 (replacing the rows) or the next page (appending to them).
    void reqForListData(bool isAdd);
    // The preload: runs the footer's action once until the next reply.
    void didMatchPreLoadingState();

    [[nodiscard]] QWidget* listView() override { return view(); }
    [[nodiscard]] UIScrollView* listScrollView() override;

    void scrollViewDidScroll(UIScrollView* scrollView) override;

    // What the empty placeholder says.
    inline static const QString kEmptyText = QStringLiteral("暂无数据");

protected:
    void viewDidLoad() override;

    // The interface and the parameters besides "limit" and "page"; read when the view loads.
    [[nodiscard]] virtual QString interfaceName() const = 0;
    [[nodiscard]] virtual QVariantMap fixedParamers() const { return {}; }
    // Reads the reply's rows; appends them or replaces the kept ones. Returns how many came.
    virtual int takeRows(const QVariant& data, bool isAdd) = 0;
    [[nodiscard]] virtual int rowCount() const = 0;
    // The table's look beyond what every list shares.
    virtual void configureTable(UITableView* tableView) { Q_UNUSED(tableView); }

    // Data source: one section of rowCount() rows.
    int numberOfRowsInSection(UITableView* tableView, int section) override;

private:
    void handleReply(const RVPagedListLoader::Request& request, unsigned int status, const QString& msg,
                     const QVariant& data);
    void isShowTableViewFooterView(bool show);
    void endRefreshing();
    // A view not laid out yet takes the screen's size below the bars before a placeholder covers it.
    void applyPlaceholderFrame();

    UITableView* m_listTableView = nullptr;
    QVariantMap m_fixedParamers;
    RVPagedListLoader m_pager;
};
