#pragma once

#include "RVMineCell.h"
#include "RVMineHeadInfoView.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

// The mine tab's root: the account head over five menu rows. It refreshes the account each
// time it comes on screen, on a pull-down and when the profile changes, and leads to the
// account page, withdrawal or the binding of a collection account, my income, my promotion,
// income and expenditure, feedback and settings.
class RVMineController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVMineController(QObject* parent = nullptr);
    ~RVMineController() override;

    void refreshData();

    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] RVMineHeadInfoView* headerView() const { return m_headerView; }
    [[nodiscard]] const QList<RVMineRow>& dataList() const { return m_dataList; }

    [[nodiscard]] UIStatusBarStyle preferredStatusBarStyle() const override {
        return UIStatusBarStyle::LightContent;
    }

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    inline static const QString kProfileChangedNotification =
        QStringLiteral("com.rovik.vip.userProfile.changed");
    inline static const QString kNotReadyText = QStringLiteral("需补充_图片点击效果");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void createUI();
    void initData();
    void wireHeadBlocks();
    // Pushes the screen registered under the class name; nothing while none is.
    UIViewController* pushRegistered(const QString& className);
    void push(UIViewController* controller);

    QPointer<UITableView> m_listTableView; // both go with the view, which can go before this screen
    QPointer<RVMineHeadInfoView> m_headerView;
    QList<RVMineRow> m_dataList;
};
