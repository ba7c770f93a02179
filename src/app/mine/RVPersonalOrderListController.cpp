/*
 * Reuses the earnings list for a single member by changing its request parameters and putting a
 * summary line above the rows. The name, id and summary set by the opener are read while the
 * screen loads.
 */
#include "RVPersonalOrderListController.h"

#include "AttributedLabel.h"
#include "DeviceProfile.h"
#include "UITableView.h"
#include "UIView.h"

RVPersonalOrderListController::RVPersonalOrderListController(QObject* parent)
    : RVMineEarnListController(parent) {}

void RVPersonalOrderListController::viewDidLoad() {
    setTitle(m_displayName);
    UIView::setBackgroundColor(view(), Qt::white);
    RVMineEarnListController::viewDidLoad();
}

// The state is "0" whichever tab the member was tapped in; the member id does the narrowing.
QVariantMap RVPersonalOrderListController::fixedParamers() const {
    return {{QStringLiteral("state"), QStringLiteral("0")}, {QStringLiteral("member_id"), m_memberId}};
}

void RVPersonalOrderListController::configureTable(UITableView* tableView) {
    RVMineEarnListController::configureTable(tableView);
    const int width = DeviceProfile::current().screenWidth;
    auto* head = new QWidget();
    head->resize(width, 34);
    m_summaryLabel = new AttributedLabel(head);
    m_summaryLabel->setGeometry(15, 0, width - 40, 34);
    // The summary is copied into the label once, so a later setDisplayTitle would not show.
    m_summaryLabel->setAttributedText(m_displayTitle);
    tableView->setTableHeaderView(head);
}
