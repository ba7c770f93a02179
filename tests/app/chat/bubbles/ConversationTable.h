/*
 * Puts a list of messages into a real UITableView and acts as its data source and delegate. The
 * constructor sizes and shows the table and then reloads it, upon which the table asks back for
 * row count, heights and cells. Categories 1 and 2 get their own cell classes; other rows come
 * from WQTableViewCellUtility and report their gestures to the shared gesture manager. The editing
 * flag reaches a cell only while it is configured, so a change needs a reload.
 */
#pragma once

#include "BubbleTestFixture.h"

#include "UIColorXXKit.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "WQBaseMessageCell.h"
#include "WQMessageCellGestureManager.h"
#include "WQOtherMessageOfRedPacketCell.h"
#include "WQOtherMessageOfTimeCell.h"
#include "WQTableViewCellUtility.h"

namespace bubbles_test {

// The chat table as the chat screen drives it: rows by kind, heights from the utility.
class ConversationTable : public UITableViewDataSource, public UITableViewDelegate {
public:
    // height: the table's, or 0 for the chat screen's on this device.
    ConversationTable(QList<Message> rows, qint64 chatType, int height = 0)
        : m_rows(std::move(rows)), m_chatType(chatType) {
        const DeviceProfile& profile = DeviceProfile::current();
        // Negative heights fall back to the screen's as 0 does. The profile is read just this
        // once, so a later change of device does not resize the table.
        m_table.resize(profile.screenWidth, height > 0 ? height
                                                       : profile.screenHeight - profile.topBarHeight() -
                                                             profile.homeIndicatorHeight);
        m_table.setBackgroundColor(UIColorXXKit::chatBackgroundColor());
        m_table.setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        // The table calls back into this object, so both links must be set before the reload
        // below. The rows are already in place by then, as members are initialised before the
        // constructor body runs.
        m_table.setDataSource(this);
        m_table.setDelegate(this);
        m_table.show();
        m_table.reloadData();
        testing_support::processEvents();
    }
    void setEditing(bool editing) {
        m_editing = editing;
        m_table.reloadData();
        testing_support::processEvents();
    }
    UITableView& table() { return m_table; }
    // Gives null when the table has no cell for that row or the cell is of another class, so check
    // it before use.
    template <typename Cell> Cell* row(int index) {
        return qobject_cast<Cell*>(m_table.cellForRowAtIndexPath(IndexPath::forRow(index, 0)));
    }
    // The height of every row together, for a table that shows them all.
    static int heightOf(const QList<Message>& rows, qint64 chatType) {
        double total = 0;
        for (const Message& m : rows) {
            total += WQTableViewCellUtility::heightForRowWithMessage(*m, chatType);
        }
        // Cuts off the fraction and adds one, so the result is above the sum: 100.4 and 100.0 both
        // give 101. An empty list gives 1, which the constructor still takes as a height and not
        // as the fallback 0.
        return int(total) + 1;
    }

    int numberOfRowsInSection(UITableView*, int) override { return int(m_rows.size()); }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        return WQTableViewCellUtility::heightForRowWithMessage(*m_rows.at(indexPath.row), m_chatType);
    }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        const Message& m = m_rows.at(indexPath.row);
        if (m->categoryType() == 1) {
            // Nothing to reuse gives null, and the cast keeps it null, so a new cell is made.
            // Configuring follows in both cases, since a reused cell may have served another
            // message.
            auto* cell = qobject_cast<WQOtherMessageOfTimeCell*>(
                tableView->dequeueReusableCellWithIdentifier(QStringLiteral("WQOtherMessageOfTimeCell")));
            cell = cell ? cell : new WQOtherMessageOfTimeCell;
            cell->configOtherMessage(m, m_chatType, m_editing, false);
            return cell;
        }
        if (m->categoryType() == 2) {
            auto* cell =
                qobject_cast<WQOtherMessageOfRedPacketCell*>(tableView->dequeueReusableCellWithIdentifier(
                    QStringLiteral("WQOtherMessageOfRedPacketCell")));
            cell = cell ? cell : new WQOtherMessageOfRedPacketCell;
            cell->configOtherMessage(m, m_chatType, m_editing, false);
            return cell;
        }
        WQBaseMessageCell* cell =
            WQTableViewCellUtility::dequeueReusableWQMessageCellWithMessage(*m, indexPath, tableView);
        cell->configChateMessageCell(m, indexPath, m_chatType, m_editing);
        cell->setGestureDelegate(&WQMessageCellGestureManager::sharedManager());
        return cell;
    }

private:
    UITableView m_table;
    QList<Message> m_rows;
    qint64 m_chatType;
    bool m_editing = false;
};

} // namespace bubbles_test
