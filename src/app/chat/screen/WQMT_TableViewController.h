#pragma once

#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "WQMT_InputBarController.h"
#include "WQMT_InputBarControllerDelegate.h"
#include "WQMessageCellGestureManagerDelegate.h"

#include <QPointer>

class WQBaseMessageCell;
class WQMT_TableViewControllerDelegte;

// The third layer of the chat screen: data source and delegate of the message table and the
// side chat list. It picks and fills the row cells, marks received bubbles of a one-to-one chat
// read while they are on screen, turns an over-scroll past the last message into opening the
// keyboard, ticks rows in the multi-select mode, and changes the row list (time rows every
// 120 s, appending, syncing, deleting, recalling).
class WQMT_TableViewController : public WQMT_InputBarController,
                                 public UITableViewDataSource,
                                 public WQMT_InputBarControllerDelegate,
                                 public WQMessageCellGestureManagerDelegate {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = WQMT_ScrollViewController::MessageList;

    explicit WQMT_TableViewController(QObject* parent = nullptr);
    ~WQMT_TableViewController() override;

    void setMt_TableViewControllerDelegate(WQMT_TableViewControllerDelegte* delegate) {
        m_tableDelegate = delegate;
    }
    [[nodiscard]] WQMT_TableViewControllerDelegte* mt_TableViewControllerDelegate() const {
        return m_tableDelegate;
    }
    // Reminder slots: nothing fills them, the chat screen clears them.
    [[nodiscard]] QWidget* messageRemindView() const { return m_messageRemindView; }
    void setMessageRemindView(QWidget* view) { m_messageRemindView = view; }
    [[nodiscard]] QList<QPointer<QWidget>>& atRemindViewArray() { return m_atRemindViewArray; }

    // WQMessageCellGestureManagerDelegate: the row of the active menu, and the conversation.
    [[nodiscard]] IndexPath menuControllerSelectedIndexPath() const override { return m_menuIndexPath; }
    void setMenuControllerSelectedIndexPath(const IndexPath& indexPath) override {
        m_menuIndexPath = indexPath;
    }
    [[nodiscard]] qint64 chatType() const override { return currentChatType(); }
    [[nodiscard]] std::shared_ptr<const RVContactItem> chatUser() const override { return currentChatUser(); }

    // Rows on screen count as read from start to close.
    void startRecordReadAction();
    void closeRecordReadAction();
    void readVisibleCells();

    // Scrolling, skipped while the user's finger scrolls the table.
    void scrollToBottomAnimated(bool animated) override;
    void scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    [[nodiscard]] bool shouldAllowScroll() const;
    // could: older messages may still be pulled in.
    void configCouldPullDown(bool could);
    // One full reload 3 s after the first of any number of requests.
    void reloadMyTabel();
    [[nodiscard]] bool isReloadPending() const { return m_isReloadMyTabel; }

    // Hooks without behaviour here, kept for the layers around.
    void scrollToMessageWithMsgid(qint64 msgid) override { (void)msgid; }
    virtual void hideReminderView() {}
    virtual void hideReminderViewDirect() {}
    virtual void createATOrNewMessageReminderView() {}
    virtual void didScrollATMessage(const Message& message) { (void)message; }
    virtual void didScrollTopUnreadMessage(const Message& message) { (void)message; }

    // Row changes go through the conversation, whose signals bring them to the table.
    void insertOneDataMessage(const Message& message, bool isSend) override;
    void deleteOneMessage(const Message& message) override;

    // Tables.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    // A group message is reported read when its row comes on screen.
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const IndexPath& indexPath) override;

    // Scroll callbacks; each runs the container's first.
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                   QPointF* targetContentOffset) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    static constexpr double kChatlistRowHeight = 77;
    static constexpr double kReloadDelay = 3.0;
    inline static const QString kRecentContactCell = QStringLiteral("WQRecentContactCell");

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // Opens the keyboard from an over-scroll; the composer makes its text field first responder.
    virtual void beginTextInputFromPull() {}
    // A voice row was configured: the voice side loads its file and shows whether it plays.
    virtual void configVoiceCell(WQBaseMessageCell* cell, const Message& message) {
        (void)cell, (void)message;
    }

private:
    void followConversation();
    void showAppendedRows(int first, int count, bool mine);
    void showSyncedRows(qint64 received);
    void showRowState(int row, bool showFullProgress);
    void showRowProgress(int row, double progress);
    void reloadRows(const QList<int>& rows, UITableViewRowAnimation animation);
    void selectMessageRow(const IndexPath& indexPath);
    void raiseNewMessageCounter(qint64 count);
    [[nodiscard]] UITableViewCell* messageCell(UITableView* tableView, const IndexPath& indexPath);

    WQMT_TableViewControllerDelegte* m_tableDelegate = nullptr;
    IndexPath m_menuIndexPath;
    QPointer<QWidget> m_messageRemindView;
    QList<QPointer<QWidget>> m_atRemindViewArray;

    double m_laidOutTableHeight = 0;
    bool m_isReloadMyTabel = false;
    bool m_isShouldScrollToFirstResponder = false;
    bool m_isUserDragging = false;
    bool m_isMeetScrollToFirstResponderState = false;
};
