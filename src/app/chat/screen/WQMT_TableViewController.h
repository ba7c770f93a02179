#pragma once

#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "WQMT_ScrollViewController.h"

#include <functional>

class ChatConversation;
class UIViewController;
class WQBaseMessageCell;

// The chat screen's table part: data source and delegate of the message table and the side chat
// list, as the kit's tables have them. It picks and fills the row cells, shows what the
// conversation announces (rows appended, synced, removed, replaced, recalled, send states and
// upload progress), reports received bubbles of a one-to-one chat on screen to the conversation
// as read, ticks rows in the multi-select mode, and hands every scroll of its tables to the
// container first.
class WQMT_TableViewController : public QObject, public UITableViewDataSource, public UITableViewDelegate {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = WQMT_ScrollViewController::MessageList;
    using VoiceCellConfigurer = std::function<void(WQBaseMessageCell* cell, const Message& message)>;

    WQMT_TableViewController(UIViewController* screen, ChatConversation* conversation,
                             WQMT_ScrollViewController* container);
    ~WQMT_TableViewController() override;

    // The screen's moments, in the order the screen calls its parts.
    void viewDidLoad();
    void viewDidAppear();
    void viewDidDisappear();
    void viewDidLayoutSubviews();

    // A voice row was configured: the voice side loads its file and shows whether it plays.
    void setVoiceCellConfigurer(VoiceCellConfigurer configurer) { m_configVoiceCell = std::move(configurer); }

    // Rows on screen count as read from start to close.
    void startRecordReadAction();
    void closeRecordReadAction();
    void readVisibleCells();
    // Whether the person sees this chat now (WQChatInView): rows on screen are read only then.
    [[nodiscard]] bool personSeesChat() const;

    // Scrolling, skipped while the user's finger scrolls the table.
    void scrollToBottomAnimated(bool animated);
    void scrollToRowAtIndexPath(const IndexPath& indexPath, UITableViewScrollPosition position,
                                bool animated);
    [[nodiscard]] bool shouldAllowScroll() const;
    // could: older messages may still be pulled in.
    void configCouldPullDown(bool could);
    // One full reload 3 s after the first of any number of requests.
    void reloadMyTabel();
    // Long texts measured away from the window's thread have their sizes: their rows take their
    // heights at once, the newest row staying in view for a reader at the bottom and the first
    // row on screen staying put for one reading back.
    void textsMeasured();
    [[nodiscard]] bool isReloadPending() const { return m_isReloadMyTabel; }

    // Tables.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    // A message row is known by its message, and a time row by the message it heads, so the
    // focus on it stays with that row while rows come above it.
    QString keyForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForHeaderInSection(UITableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(UITableView* tableView, int section) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    // A received message is reported read when its row comes on screen.
    void willDisplayCell(UITableView* tableView, UITableViewCell* cell, const IndexPath& indexPath) override;

    // Scroll callbacks; each runs the container's first.
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewWillEndDragging(UIScrollView* scrollView, QPointF velocity,
                                   QPointF* targetContentOffset) override;
    void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidAskPastTop(UIScrollView* scrollView) override;

    static constexpr double kChatlistRowHeight = 77;
    static constexpr double kReloadDelay = 3.0;
    inline static const QString kRecentContactCell = QStringLiteral("WQRecentContactCell");

signals:
    // A tap on a message row, or a drag: whatever is under the bar should close.
    void inputResetWanted();
    // The reader pulled past the newest message: the keyboard may follow the scroll.
    void pulledPastEnd();
    void chatlistRowSelected(const IndexPath& indexPath);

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
    [[nodiscard]] UITableView* messageTableView() const { return m_container->messageTableView(); }
    [[nodiscard]] const MessageList& messageArray() const;

    UIViewController* m_screen;
    ChatConversation* m_conversation;
    WQMT_ScrollViewController* m_container;
    VoiceCellConfigurer m_configVoiceCell;
    double m_laidOutTableHeight = 0;
    bool m_isReloadMyTabel = false;
    bool m_isShouldScrollToFirstResponder = false;
    bool m_isUserDragging = false;
    bool m_isMeetScrollToFirstResponderState = false;
};
