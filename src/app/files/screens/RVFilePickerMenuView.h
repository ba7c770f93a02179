/*
 * A list and a dimmed background whose taps go out through two handlers, which may be left unset.
 * The view shows and hides itself on request but does not close on its own after a tap.
 */
#pragma once

#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"

#include <QWidget>

#include <functional>

class UITableView;

// The source menu under the file picker's title: "聊天中的文件" (ticked, the list shown) and
// "iCloud", over a dimmed area whose tap closes it.
class RVFilePickerMenuView : public QWidget, private UITableViewDataSource, private UITableViewDelegate {
    Q_OBJECT
public:
    // The background and the list's rounded mask are laid out once from size, so pass the final
    // size here.
    explicit RVFilePickerMenuView(const QSize& size, QWidget* parent = nullptr);

    void setClickHideHandler(std::function<void()> handler) { m_clickHideHandler = std::move(handler); }
    void setClickMenuWithIndex(std::function<void(int index)> handler) {
        // The handler receives the row: 0 for the chat files, 1 for iCloud.
        m_clickMenuWithIndex = std::move(handler);
    }

    void showListView(bool animated);
    void hideListView(bool animated);
    void tapGes();

    [[nodiscard]] QWidget* backgroundView() const { return m_backgroundView; }
    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }

    // Must equal the row height times the number of rows, 46 * 2.
    static constexpr int kListHeight = 92;

private:
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    QWidget* m_backgroundView = nullptr;
    UITableView* m_listTableView = nullptr;
    std::function<void()> m_clickHideHandler;
    std::function<void(int)> m_clickMenuWithIndex;
};
