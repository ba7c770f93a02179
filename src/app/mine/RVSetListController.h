#pragma once

#include "RVSetListCell.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QList>
#include <QPointer>

// "设置": account and security, the phone number, the payout account with its binding state,
// the privacy documents, the app with its version, and logout. Logout asks the IM link to log
// out; the app's delegate closes the account and installs the login root when it has.
class RVSetListController : public UIViewController,
                            public UITableViewDataSource,
                            public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVSetListController(QObject* parent = nullptr);
    ~RVSetListController() override;

    [[nodiscard]] UITableView* setTableView() const { return m_setTableView; }
    [[nodiscard]] const QList<QList<RVSettingRow>>& dataList() const { return m_dataList; }

    int numberOfSectionsInTableView(UITableView* tableView) override;
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    inline static const QString kExitingText = QStringLiteral("正在退出");
    inline static const QString kExitFailedText = QStringLiteral("退出失败，请稍后重试");

protected:
    void viewDidLoad() override;

private:
    void createUI();
    void logout();
    void didExistAccountFinish();
    void didExistAccountFail();
    // Pushes the screen registered under the class name; nothing while none is.
    void pushRegistered(const QString& className);
    [[nodiscard]] QWidget* navigationView() const;

    QPointer<UITableView> m_setTableView;
    QList<QList<RVSettingRow>> m_dataList;
};
