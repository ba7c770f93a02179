#pragma once

#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>
#include <QUrl>

#include "RVAboutFooterView.h"

// "关于": the logo, name and version, the rows "投诉" (the feedback form), "去评分" (the app's
// store page) and "注销账号" (no action), and the rights notice at the bottom.
class RVAboutController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVAboutController(QObject* parent = nullptr);

    // http://HOST/us/app/idN, the host and the numeric id from the settings file.
    [[nodiscard]] static QUrl appStoreUrl();

    [[nodiscard]] UITableView* tableView() const { return m_tableView; }
    [[nodiscard]] RVAboutFooterView* footerView() const { return m_footerView; }

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    double heightForFooterInSection(UITableView* tableView, int section) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();

    QPointer<UITableView> m_tableView;
    QPointer<RVAboutFooterView> m_footerView;
};
