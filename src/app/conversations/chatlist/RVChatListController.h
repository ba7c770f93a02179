#pragma once

#include "RVChatListItem.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class RVBigTitleNavigationView;
class RVChatListCell;
class RVNoNetworkTipView;
class UIImageView;
class UITableView;

// The root of the messages tab: the stored chat-list rows (conversations and notice groups),
// reloaded from the local table whenever the message centre announces a change. Reloads are
// coalesced (one per 0.2 s) and wait while the list scrolls or an unread badge is dragged. Rows
// offer swipe buttons (delete, pin, quick reply or mark unread); a badge dragged away clears its
// conversation; a tap opens the chat or the notice list.
class RVChatListController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVChatListController(QObject* parent = nullptr);
    ~RVChatListController() override;

    // The tab bar makes the messages tab's root by this name.
    static void registerScreen();

    void initData();
    void initDataSourceWithChechEnable();
    // Coalesced reload request; callable from any thread.
    void delayUpdateTable();
    void delayInitDataMatched();
    void didEndScrollUpdateIfNeeded();
    void networkChanged();
    void displayNoNetworkHeader();
    void hideNoNetworkHeader();
    void replayChatUser(const IndexPath& indexPath);
    void reloadRedPointWithTableView(UITableView* tableView, RVChatListCell* cell,
                                     const IndexPath& indexPath);

    [[nodiscard]] const std::vector<std::shared_ptr<RVChatListItem>>& dataList() const { return m_dataList; }
    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] RVBigTitleNavigationView* titleNavView() const { return m_titleNavView; }
    [[nodiscard]] UIImageView* topBgView() const { return m_topBgView; }
    [[nodiscard]] double topBgHeight() const { return m_topBgCurrentHeight; }
    [[nodiscard]] RVNoNetworkTipView* tipView() const;
    [[nodiscard]] bool isDragging() const { return m_isDragging; }
    [[nodiscard]] bool isTableScrolling() const { return m_isTableScrolling; }
    [[nodiscard]] bool delayTableUpdateAfterScrolling() const { return m_delayTableUpdateAfterScrolling; }
    // A change came while a screen pushed over the list covered it: the rows are read when the
    // list appears again.
    [[nodiscard]] bool reloadWhenShown() const { return m_reloadWhenShown; }
    // How many times the rows were read from the store.
    [[nodiscard]] int initDataCount() const { return m_initDataCount; }
    [[nodiscard]] static bool isReloadPending();

    // Table.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    // A conversation or notice group: a row that moves keeps its widget, and with it the focus.
    QString keyForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    UISwipeActionsConfigurationPtr
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView* tableView,
                                                       const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) override;

    static constexpr double kCoalesceSeconds = 0.2;
    static constexpr double kScrollEndSeconds = 0.1;
    static constexpr double kTopBgHeight = 92;
    inline static const QString kEmptyTitle = QStringLiteral("暂无消息");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createUI();
    void registerNotifications();
    void configBadgeCallbacks(RVChatListCell* cell);
    void clearUnreadOfAll();
    // The stored row of the key the list shows now, if any: rows are looked up again when an
    // action runs.
    [[nodiscard]] std::shared_ptr<RVChatListItem> rowWithKey(qint64 groupId, quint64 categoryType) const;
    [[nodiscard]] std::optional<IndexPath> indexPathOfRow(qint64 groupId, quint64 categoryType) const;

    RVBigTitleNavigationView* m_titleNavView = nullptr;
    UIImageView* m_topBgView = nullptr;
    QPointer<UITableView> m_listTableView;
    std::vector<std::shared_ptr<RVChatListItem>> m_dataList;
    QPointer<RVNoNetworkTipView> m_tipView;
    bool m_isDragging = false;
    bool m_isTableScrolling = false;
    bool m_delayTableUpdateAfterScrolling = false;
    bool m_reloadWhenShown = false;
    double m_topBgCurrentHeight = kTopBgHeight;
    quint64 m_pendingReloadTask = 0;
    quint64 m_scrollEndTask = 0;
    quint64 m_didEndScrollTask = 0;
    int m_initDataCount = 0;
};
