#pragma once

#include "RVAlbumItem.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QList>

#include <memory>

class RVPhotoPickerAlbumListDelegate;
class RVPhotoPickerManager;
class UITableView;

// The screen on which the user switches the picker's album: one row per album of the model,
// as it was when the screen loaded; "取消" leaves the whole picker.
class RVPhotoPickerAlbumListVC : public UIViewController,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate {
    Q_OBJECT

public:
    RVPhotoPickerAlbumListVC();

    void setManager(std::shared_ptr<RVPhotoPickerManager> manager) { m_manager = std::move(manager); }
    // Not owned: the grid below this screen on the stack.
    void setDelegate(RVPhotoPickerAlbumListDelegate* delegate) { m_delegate = delegate; }
    void setIsPush(bool isPush) { m_isPush = isPush; }
    [[nodiscard]] UITableView* tableView() const { return m_tableView; }
    [[nodiscard]] const QList<RVAlbumItemPtr>& albumItemArray() const { return m_albumItemArray; }
    void navRightClick();

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didEndDisplayingCell(UITableView* tableView, UITableViewCell* cell,
                              const IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<RVPhotoPickerManager> m_manager;
    RVPhotoPickerAlbumListDelegate* m_delegate = nullptr;
    bool m_isPush = false;
    UITableView* m_tableView = nullptr;
    QList<RVAlbumItemPtr> m_albumItemArray;
};
