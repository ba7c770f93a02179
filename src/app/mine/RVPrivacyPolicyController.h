#pragma once

#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

// "账号服务与隐私协议": the platform's four legal documents; a row opens its page in the web
// container without the share button.
class RVPrivacyPolicyController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVPrivacyPolicyController(QObject* parent = nullptr);

    struct Document {
        const char* title;
        const char* path;
    };
    static constexpr Document kDocuments[] = {
        {"沃澜奇隐私权政策", "/about/privacyPolicy"},
        {"沃澜奇用户协议", "/about/userAgreement"},
        {"沃澜奇法律声明", "/about/legalStatement"},
        {"沃澜奇网平台服务协议", "/about/platformServiceAgreement"},
    };
    // The document's page on the platform's web host.
    [[nodiscard]] static QString pageUrl(int row);

    [[nodiscard]] UITableView* aTableView() const { return m_aTableView; }

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<UITableView> m_aTableView;
};
