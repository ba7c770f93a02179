/*
 * Lists a fixed set of documents and opens the tapped one in a web page screen. The kDocuments
 * array drives it all: its size gives the row count, and the row number picks both title and path.
 * A new entry there therefore needs no change here. A tap goes through pageUrl to the screen
 * registry and then onto the navigation stack, and stops quietly if one of these has nothing to
 * give.
 */
#include "RVPrivacyPolicyController.h"

#include "RVGeneralSubTitleCell.h"
#include "RVInterfaceConfig.h"
#include "RVScreenRegistry.h"
#include "RVWebPageScreen.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UIView.h"

#include <QVBoxLayout>

#include <iterator>

RVPrivacyPolicyController::RVPrivacyPolicyController(QObject* parent) : UIViewController(parent) {}

QString RVPrivacyPolicyController::pageUrl(int row) {
    // With four documents, rows 0 to 3 are valid; row 4 or -1 gives an empty string, which the tap
    // handler takes as nothing to open.
    if (row < 0 || row >= int(std::size(kDocuments))) {
        return {};
    }
    // The paths are plain ASCII, so Latin-1 is enough; the titles are Chinese and have to be read
    // as UTF-8.
    return RVInterfaceConfig::shared().webSiteUrl(QLatin1String(kDocuments[row].path));
}

void RVPrivacyPolicyController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(QStringLiteral("账号服务与隐私协议"));
    UIView::setBackgroundColor(view(), UIColorXXKit::commonBackgroundColor());
    m_aTableView = new UITableView(UITableViewStyle::Plain, view());
    m_aTableView->setBackgroundColor(UIColorXXKit::commonBackgroundColor());
    // Each row draws its own line: the last one runs the full width.
    m_aTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_aTableView->setTableFooterView(new QWidget());
    m_aTableView->setRowHeight(RVGeneralSubTitleCell::kHeight);
    m_aTableView->setEstimatedRowHeight(RVGeneralSubTitleCell::kHeight);
    m_aTableView->setSectionHeaderHeight(0);
    m_aTableView->setSectionFooterHeight(0);
    // The identifier must match the one used for dequeuing, because the cast there relies on
    // getting this class.
    m_aTableView->registerClass<RVGeneralSubTitleCell>(QStringLiteral("RVGeneralSubTitleCell"));
    // Set after the class is registered, so a first request for cells already finds it.
    m_aTableView->setDataSource(this);
    m_aTableView->setDelegate(this);
    auto* layout = new QVBoxLayout(view());
    // A box layout has margins by default; zero lets the table reach the edges of the view.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_aTableView);
}

int RVPrivacyPolicyController::numberOfRowsInSection(UITableView*, int) {
    return int(std::size(kDocuments));
}

UITableViewCell* RVPrivacyPolicyController::cellForRowAtIndexPath(UITableView* tableView,
                                                                  const IndexPath& indexPath) {
    auto* cell = static_cast<RVGeneralSubTitleCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVGeneralSubTitleCell"), indexPath));
    if (indexPath.row >= 0 && indexPath.row < int(std::size(kDocuments))) {
        cell->configTitle(QString::fromUtf8(kDocuments[indexPath.row].title), QString());
    }
    // Row 2 of four gives 3 < 4 and an inset of 15; row 3 gives 4 < 4, which is false, and an
    // inset of 0. It is set on each pass because a reused cell may come from the other case.
    cell->setLineLeftInset(indexPath.row + 1 < int(std::size(kDocuments)) ? 15 : 0);
    return cell;
}

void RVPrivacyPolicyController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const QString url = pageUrl(indexPath.row);
    UINavigationController* navigation = navigationController();
    // Checked before the web screen is created, so no screen is made that could not be pushed.
    if (url.isEmpty() || !navigation) {
        return;
    }
    UIViewController* web = RVScreenRegistry::create(QStringLiteral("RVWebViewController"), url);
    // The share switch exists only on this type. A registered screen of another type skips the
    // step and is still pushed.
    if (auto* page = dynamic_cast<RVWebPageScreen*>(web)) {
        page->setIsShareEnable(false);
    }
    // The registry may return null, in which case the tap has no effect beyond the deselection.
    if (web) {
        navigation->pushViewController(web, true);
    }
}
