/*
 * Lets the user pick files from the chat history and hands them to a callback. initData() loads
 * the messages, and a tap on a row goes through selectRow(), which changes the item's flag, the
 * selected list, the send button and the table together. Sending passes the selected list to the
 * callback and closes the screen. The title opens a menu whose entry 1 closes the screen and then
 * runs a second callback. Selection lives both in the items' flags, which the cells draw, and in
 * the list, which is sent, so the two must change in step.
 */
#include "RVFilePickerController.h"

#include "DeviceProfile.h"
#include "ImageAssets.h"
#include "RVFilePickerCell.h"
#include "RVFilePickerMenuView.h"
#include "RVGradientButton.h"
#include "RVMessageDBHelper.h"
#include "RVPlaceholderView.h"
#include "RVScreenRegistry.h"
#include "UIAccessibility.h"
#include "UIBarButtonItem.h"
#include "UIBarCustomView.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"

#include <QLabel>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

namespace {

constexpr int kRowHeight = 69;
constexpr int kSeparatorInset = 109;
constexpr int kPillHeight = 28;
constexpr int kSendHeight = 28;
constexpr int kSendRight = 10;

// The width grows with the title: 49 without a count, 65 for one digit, and 72 from 10 files on.
int sendWidthForCount(size_t count) {
    if (count == 0) {
        return 49;
    }
    return count <= 9 ? 65 : 72;
}

} // namespace

RVFilePickerController::RVFilePickerController(QObject* parent) : UIViewController(parent) {}

void RVFilePickerController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("RVFilePickerController"), [](const QString&) { return new RVFilePickerController(); },
        false);
}

// The order matters: initData() reloads the table that createUI() makes. The base class calls
// viewDidLayoutSubviews() for layout, and that needs the table as well.
void RVFilePickerController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    createNavTitleView();
    createUI();
    initData();
}

void RVFilePickerController::createNavTitleView() {
    // The bar item, menu and gesture callbacks hold this QPointer, which turns null when the
    // controller is destroyed, so a late call does nothing.
    QPointer<RVFilePickerController> guard(this);
    auto cancel = UIBarButtonItem::withTitle(QStringLiteral("取消"), [guard] {
        if (guard) {
            guard->navLeftClick();
        }
    });
    navigationItem()->setLeftBarButtonItem(cancel);

    m_sendContainer = new UIBarCustomView();
    m_sendBtn = new RVGradientButton(m_sendContainer);
    m_sendBtn->setTitle(QStringLiteral("发送"));
    m_sendBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(14));
    m_sendBtn->setEnabled(false);
    connect(m_sendBtn, &QAbstractButton::clicked, this, &RVFilePickerController::navRightClick);
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(m_sendContainer));
    // Gives the button its first geometry and title, with nothing selected.
    updateSendButton();

    m_navTitleView = new QWidget();
    UIView::setBackgroundColor(m_navTitleView, UIColorXXKit::colorWithHexString(QStringLiteral("E2E2E2")));
    m_navTitleLabel = new QLabel(QStringLiteral("聊天中的文件"), m_navTitleView);
    m_navTitleLabel->setFont(UIFontCustomFont::boldSystemFontOfSize(15));
    m_navTitleIndicator =
        new UIImageView(ImageAssets::image(QStringLiteral("icon_nav_picker_indicator")), m_navTitleView);
    // Measured after the font is set, since the pill's width depends on it: a label 100 wide puts
    // the arrow at 14 + 100 + 5 = 119 and makes the pill 119 + 18 + 5 = 142 wide.
    const int labelWidth = m_navTitleLabel->sizeHint().width();
    m_navTitleLabel->setGeometry(14, 0, labelWidth, kPillHeight);
    m_navTitleIndicator->setGeometry(14 + labelWidth + 5, (kPillHeight - 18) / 2, 18, 18);
    m_navTitleView->setFixedSize(14 + labelWidth + 5 + 18 + 5, kPillHeight);
    // A radius of 14 is half the pill's height of 28, so the ends are half circles. The path reads
    // the view's size and must come after setFixedSize().
    QPainterPath pill;
    pill.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_navTitleView->size())), 14, 14);
    m_navTitleView->setMask(QRegion(pill.toFillPolygon().toPolygon()));
    // The accessible action and the tap gesture below both end in navTitleClick(), so the two ways
    // of opening the menu behave alike.
    UIAccessibility::setRole(m_navTitleView, QAccessible::Button, [guard] {
        if (guard) {
            guard->navTitleClick();
        }
    });
    m_navTitleView->setAccessibleName(QStringLiteral("聊天中的文件"));
    addGestureRecognizer(m_navTitleView, new UITapGestureRecognizer([guard](UIGestureRecognizer*) {
                             if (guard) {
                                 guard->navTitleClick();
                             }
                         }));
    navigationItem()->setTitleView(m_navTitleView);
}

void RVFilePickerController::createUI() {
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setRowHeight(kRowHeight);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, kSeparatorInset, 0, 0});
    m_listTableView->setTableFooterView(new QWidget());
    // Cells are created without a parent here; the table asks for them by identifier.
    m_listTableView->registerClass(RVFilePickerCell::kReuseIdentifier, [](const QString& identifier) {
        return new RVFilePickerCell(identifier);
    });
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
}

// Starts with an empty selection. Without file messages a placeholder is shown in place of a
// reload.
void RVFilePickerController::initData() {
    m_selectedList.clear();
    m_dataList = RVMessageDBHelper::selectFileMessages();
    if (m_dataList.empty()) {
        yf_showPlaceholderViewWithType(view(), RVPlaceholderTypeNoData, kEmptyText, nullptr);
    } else {
        m_listTableView->reloadData();
    }
}

void RVFilePickerController::viewDidLayoutSubviews() {
    m_listTableView->setGeometry(view()->rect());
}

int RVFilePickerController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVFilePickerController::cellForRowAtIndexPath(UITableView* tableView,
                                                               const IndexPath& indexPath) {
    // The cast holds because createUI() registers only RVFilePickerCell under this identifier.
    auto* cell = static_cast<RVFilePickerCell*>(
        tableView->dequeueReusableCellWithIdentifier(RVFilePickerCell::kReuseIdentifier, indexPath));
    cell->configCell(*m_dataList.at(size_t(indexPath.row)));
    return cell;
}

void RVFilePickerController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    // The table's own selection is dropped at once; the tick alone shows which files are chosen.
    tableView->deselectRowAtIndexPath(indexPath, true);
    selectRow(indexPath.row);
}

void RVFilePickerController::selectRow(int row) {
    // The sign is tested first, because a negative row cast to size_t would become a huge number.
    if (row < 0 || size_t(row) >= m_dataList.size()) {
        return;
    }
    const auto& item = m_dataList.at(size_t(row));
    // The flag is flipped before the limit is checked, so the limit branch has to set it back.
    // Returning there leaves the list, button and table as they were.
    item->isSelectedWhenEditing = !item->isSelectedWhenEditing;
    if (item->isSelectedWhenEditing) {
        // Checked only when a file is being added, so files can still be deselected when the list
        // is full.
        if (m_selectedList.size() >= size_t(kMaxSelection)) {
            rv_showError(view(), kLimitText, 1.2);
            item->isSelectedWhenEditing = false;
            return;
        }
        // Files are kept in the order they were tapped; one that is deselected and chosen again
        // moves to the end.
        m_selectedList.push_back(item);
    } else {
        // Compares shared pointers, so it removes this very message and not another with the same
        // content.
        std::erase(m_selectedList, item);
    }
    updateSendButton();
    // Makes the visible cells run configCell() again, which redraws the ticks.
    m_listTableView->reloadData();
}

// Derives enabled state, title and width from the selected list alone, so call it after each
// change to that list.
void RVFilePickerController::updateSendButton() {
    const size_t count = m_selectedList.size();
    m_sendBtn->setEnabled(count > 0);
    m_sendBtn->setTitle(count == 0 ? QStringLiteral("发送") : QStringLiteral("发送(%1)").arg(count));
    const int width = sendWidthForCount(count);
    const int containerWidth = 90;
    // The right edge stays at 90 - 10 = 80 while the width changes: with 1 to 9 files x is 90 - 10
    // - 65 = 15, and y is (40 - 28) / 2 = 6.
    m_sendBtn->setGeometry(containerWidth - kSendRight - width, (40 - kSendHeight) / 2, width, kSendHeight);
}

void RVFilePickerController::navLeftClick() {
    dismissViewController(true);
}

// The callback gets its own list, sharing the messages, and runs before the dismissal starts.
// Without a callback the screen just closes.
void RVFilePickerController::navRightClick() {
    if (m_sendFileClickBlock) {
        m_sendFileClickBlock(
            QList<std::shared_ptr<RVMessageItem>>(m_selectedList.begin(), m_selectedList.end()));
    }
    dismissViewController(true);
}

// Toggles the menu, and is the one place that changes m_menuViewDisplayed. The menu's hide handler
// comes here too, so a hide request received while the menu is closed would open it.
void RVFilePickerController::navTitleClick() {
    m_menuViewDisplayed = !m_menuViewDisplayed;
    // The menu is built on first use and kept. The flag is already true by then, so the first call
    // goes on to show it.
    if (!m_menuView) {
        const DeviceProfile& device = DeviceProfile::current();
        m_menuView = new RVFilePickerMenuView(
            QSize(device.screenWidth, device.screenHeight - device.topBarHeight()), view());
        m_menuView->move(0, 0);
        QPointer<RVFilePickerController> guard(this);
        m_menuView->setClickHideHandler([guard] {
            if (guard) {
                guard->navTitleClick();
            }
        });
        m_menuView->setClickMenuWithIndex([guard](int index) {
            if (guard) {
                guard->clickMenuWithIndex(index);
            }
        });
    }
    if (m_menuViewDisplayed) {
        m_menuView->showListView(true);
    } else {
        m_menuView->hideListView(true);
    }
    // 180 turns the arrow over while the menu is open; 360 is a full turn and so the upright
    // picture again.
    setIndicatorRotation(m_menuViewDisplayed ? 180 : 360);
}

void RVFilePickerController::setIndicatorRotation(double degrees) {
    m_indicatorRotation = degrees;
    // Each rotation starts from the original picture, so angles don't add up and repeated
    // smoothing doesn't blur the arrow.
    const QImage arrow = ImageAssets::image(QStringLiteral("icon_nav_picker_indicator"));
    m_navTitleIndicator->setImage(arrow.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation));
}

// Only entry 1 acts here; any other index leaves the screen and its selection untouched.
void RVFilePickerController::clickMenuWithIndex(int index) {
    if (index != 1) {
        return;
    }
    QPointer<RVFilePickerController> guard(this);
    // The completion captures this copy, so it can still run the callback if the controller has
    // been destroyed by then.
    SelectICloudFileBlock block = m_selectICloudFileBlock;
    // Inside a navigation controller the whole stack is dismissed, not just this screen.
    UIViewController* dismisser =
        navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    dismisser->dismissViewController(false, [block] {
        if (block) {
            block();
        }
    });
}
