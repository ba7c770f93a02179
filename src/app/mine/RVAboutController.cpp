/*
 * Shows the about page as a grouped table with a header and three rows, plus a notice view laid
 * over the bottom. viewDidLoad creates the views, viewDidLayoutSubviews places them, and the table
 * asks the data source methods for its content. The row number is both the index into the titles
 * and the case in didSelectRowAtIndexPath, so reordering rows means changing both.
 */
#include "RVAboutController.h"

#include "AppConfig.h"
#include "DeviceProfile.h"
#include "RVAboutFooterView.h"
#include "RVAboutHeaderView.h"
#include "RVAboutItemCell.h"
#include "RVFeedbackController.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UrlOpener.h"

#include <iterator>

namespace {
// The row count and the last-row test follow this array, so an added title appears by itself but
// does nothing on a tap until it gets its own case.
const char* const kTitles[] = {"投诉", "去评分", "注销账号"};
constexpr int kHomeIndicatorGap = 34;
} // namespace

RVAboutController::RVAboutController(QObject* parent) : UIViewController(parent) {}

QUrl RVAboutController::appStoreUrl() {
    const QString host =
        AppConfig::string(QStringLiteral("appStoreWebHost"), QStringLiteral("apps.apple.com"));
    // The fallback id applies when the setting is absent; toInt turns a value that is not a number
    // into 0.
    const int appId = AppConfig::value(QStringLiteral("appStoreAppId"), 1487302614).toInt();
    return QUrl(QStringLiteral("http://%1/us/app/id%2").arg(host).arg(appId));
}

void RVAboutController::viewDidLoad() {
    UIViewController::viewDidLoad();
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("关于"));
    setupViews();
}

void RVAboutController::setupViews() {
    // The members are QPointers: they do not own the views and turn null once the views are
    // destroyed.
    m_tableView = new UITableView(UITableViewStyle::Grouped, view());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setBackgroundColor(Qt::white);
    // This is only an estimate; RVAboutItemCell reports a fitting height of 54.
    m_tableView->setEstimatedRowHeight(45);
    m_tableView->registerClass<RVAboutItemCell>(QStringLiteral("kRVAboutItemCellIdentifier"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Over the table, not inside it: the notice stays at the bottom however the rows scroll.
    m_footerView = new RVAboutFooterView(view());
    m_footerView->raise();
}

void RVAboutController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const QRect bounds = view()->rect();
    m_tableView->setGeometry(bounds);
    const int width = DeviceProfile::current().screenWidth;
    const int bottomGap = DeviceProfile::current().hasBottomInset() ? kHomeIndicatorGap : 0;
    // The notice keeps the device's width and is centred if the view is wider. Its height is
    // already fixed by its constructor, so it can be read here: in a view 812 high with a bottom
    // inset, a notice 44 high starts at 812 - 34 - 44 = 734.
    m_footerView->setGeometry((bounds.width() - width) / 2,
                              bounds.height() - bottomGap - m_footerView->height(), width,
                              m_footerView->height());
}

int RVAboutController::numberOfRowsInSection(UITableView*, int) {
    return int(std::size(kTitles));
}

UITableViewCell* RVAboutController::cellForRowAtIndexPath(UITableView* tableView,
                                                          const IndexPath& indexPath) {
    auto* cell = static_cast<RVAboutItemCell*>(tableView->dequeueReusableCellWithIdentifier(
        QStringLiteral("kRVAboutItemCellIdentifier"), indexPath));
    // The check keeps the lookup inside kTitles; for a row outside it the cell is returned without
    // its title being set.
    if (indexPath.row >= 0 && indexPath.row < int(std::size(kTitles))) {
        cell->configTitle(QString::fromUtf8(kTitles[indexPath.row]),
                          indexPath.row + 1 == int(std::size(kTitles)));
    }
    return cell;
}

double RVAboutController::heightForHeaderInSection(UITableView*, int) {
    return RVAboutHeaderView::preferredHeight();
}

QWidget* RVAboutController::viewForHeaderInSection(UITableView*, int) {
    return new RVAboutHeaderView();
}

double RVAboutController::heightForFooterInSection(UITableView*, int) {
    return 0;
}

void RVAboutController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // Deselecting comes before the switch, so it also happens for the row that has no action.
    tableView->deselectRowAtIndexPath(indexPath, true);
    switch (indexPath.row) {
    case 0:
        // Outside a navigation controller a tap on this row opens nothing.
        if (UINavigationController* navigation = navigationController()) {
            navigation->pushViewController(new RVFeedbackController(), true);
        }
        break;
    case 1:
        UrlOpener::shared().openURL(appStoreUrl());
        break;
    default:
        break; // "注销账号" has no action in this client
    }
}
