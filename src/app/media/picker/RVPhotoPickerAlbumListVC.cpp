/*
 * Lists the picker's albums in a table and passes the chosen one to the delegate before leaving
 * the screen. viewDidLoad copies the albums from the manager, so the manager must be set before
 * the view loads; without one the table is empty. The table then pulls its rows through the data
 * source and delegate methods, which index that copy. The cancel button leaves by one of two
 * routes, depending on whether the picker was pushed.
 */
#include "RVPhotoPickerAlbumListVC.h"

#include "RVButton.h"
#include "RVPhotoPickerAlbumListCell.h"
#include "RVPhotoPickerAlbumListDelegate.h"
#include "RVPhotoPickerManager.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIView.h"

#include <QVBoxLayout>

namespace {

constexpr double kRowHeight = 80;

} // namespace

RVPhotoPickerAlbumListVC::RVPhotoPickerAlbumListVC() = default;

void RVPhotoPickerAlbumListVC::viewDidLoad() {
    setTitle(QStringLiteral("相册"));
    auto* cancel = new RVButton;
    cancel->setTitle(QStringLiteral("取消"));
    QFont font = cancel->titleFont();
    font.setPixelSize(17);
    cancel->setTitleFont(font);
    cancel->setTitleColor(UIColorXXKit::buttonNormalBackgroundColor());
    cancel->setTitleColor(UIColorXXKit::buttonHighlightedBackgroundColor(), RVButton::State::Highlighted);
    cancel->setTitleEdgeInsets({0, -4, 0, 0});
    cancel->resize(44, 44);
    connect(cancel, &QAbstractButton::clicked, this, [this] { navRightClick(); });
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(cancel));

    m_tableView = new UITableView(UITableViewStyle::Plain, view());
    UIView::setBackgroundColor(m_tableView, Qt::white);
    m_tableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    // 100 is where the cell's title begins: 16 of margin, 64 of cover and 20 of gap.
    m_tableView->setSeparatorInset({0, 100, 0, 0});
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->registerClass(
        RVPhotoPickerAlbumListCell::kReuseIdentifier,
        [](const QString& id) -> UITableViewCell* { return new RVPhotoPickerAlbumListCell(id); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    if (m_manager) {
        m_albumItemArray = m_manager->albums();
    }
    // Has to follow the filling of the array, since the row count is read from it.
    m_tableView->reloadData();
}

int RVPhotoPickerAlbumListVC::numberOfRowsInSection(UITableView*, int) {
    return int(m_albumItemArray.size());
}

double RVPhotoPickerAlbumListVC::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return kRowHeight;
}

UITableViewCell* RVPhotoPickerAlbumListVC::cellForRowAtIndexPath(UITableView* tableView,
                                                                 const IndexPath& indexPath) {
    // The unchecked cast relies on viewDidLoad having registered this identifier with a factory
    // that makes this cell class.
    auto* cell = static_cast<RVPhotoPickerAlbumListCell*>(tableView->dequeueReusableCellWithIdentifier(
        RVPhotoPickerAlbumListCell::kReuseIdentifier, indexPath));
    cell->configAlbumListCell(m_albumItemArray.at(indexPath.row));
    return cell;
}

void RVPhotoPickerAlbumListVC::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (m_delegate) {
        // The delegate hears of the choice before the pop, so the grid has its new album when the
        // screen starts to go.
        m_delegate->didAlbumListSelectAlbum(m_albumItemArray.at(indexPath.row));
    }
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}

void RVPhotoPickerAlbumListVC::didEndDisplayingCell(UITableView*, UITableViewCell* cell, const IndexPath&) {
    if (auto* row = qobject_cast<RVPhotoPickerAlbumListCell*>(cell)) {
        // A row that leaves the screen stops loading its cover; configAlbumListCell makes a fresh
        // request when the album is shown again.
        row->cancelRequest();
    }
}

void RVPhotoPickerAlbumListVC::navRightClick() {
    UINavigationController* navigation = navigationController();
    // When the picker was not pushed, it is left by dismissing the navigation controller as a
    // whole.
    if (!m_isPush) {
        if (navigation) {
            navigation->dismissViewController(true);
        }
        return;
    }
    if (navigation) {
        const QList<UIViewController*> stack = navigation->viewControllers();
        // Goes back two screens, past this one and the one below it. With four on the stack the
        // target is index 1, with three it is index 0; with fewer there is no such screen, and the
        // stack stays as it is.
        if (stack.size() >= 3) {
            navigation->popToViewController(stack.at(stack.size() - 3), true);
        }
    }
}
