#pragma once

#include "RVFindJobListItem.h"
#include "RVPagedListLoader.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

// The jobs tab's root: the server's part-time jobs, twenty a page, with pull-down reload,
// load-more and early loading near the end. A row, or its button, opens the job's detail.
class RVFindJobListController : public UIViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVFindJobListController(QObject* parent = nullptr);

    // Sends "tamrino.job.list" for page 1, or with isAdd for the next page to append.
    void reqForListDataWithParamer(bool isAdd);
    // Ends both controls; with show attaches the footer, else removes it.
    void isShowTableViewFooterView(bool show);
    // The early load near the end of the list: runs the footer's action once per reply.
    void didMatchPreLoadingState();

    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] const QList<RVFindJobListItem>& dataList() const { return m_dataList; }
    // "limit" and "page" as a new request would send them; after a short page, the last one listed.
    [[nodiscard]] QVariantMap mParamers() const;

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    inline static const QString kInterface = QStringLiteral("tamrino.job.list");
    static constexpr int kPageSize = 20;

    static void registerScreen();

protected:
    void viewDidLoad() override;

private:
    void createUI();
    void reloadFirstPage();
    void handleReply(const RVPagedListLoader::Request& request, unsigned int status, const QString& msg,
                     const QVariant& data);
    void showPlaceholder(qint64 type, const QString& title);
    void pushDetail(const QString& jobId);
    void fixFrameBeforePlaceholder();

    QPointer<UITableView> m_listTableView; // goes with the view, which can go before this screen
    QList<RVFindJobListItem> m_dataList;
    RVPagedListLoader m_pager{kPageSize};
};
