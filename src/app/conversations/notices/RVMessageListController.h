#pragma once

#include "RVChatListItem.h"
#include "RVNoticeMessageDBHelper.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

#include <memory>

class RVNoticeMessageTipView;
class UITableView;
struct Notification;

// The notices of one notice group, newest first, read from the local notice table 20 at a time.
// Opening it marks the group read; a notice of the group that arrives while it is open goes on
// top (and is read at once); a card tap routes its link through the route helper.
class RVMessageListController : public UIViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVMessageListController(const RVChatListItem& groupItem, QObject* parent = nullptr);
    ~RVMessageListController() override;

    // Routes may open a group by its notice type ("key1").
    static void registerScreen();

    [[nodiscard]] const RVChatListItem& groupItem() const { return m_groupItem; }
    [[nodiscard]] UITableView* tableView() const { return m_tableView; }
    [[nodiscard]] const RVNoticeList& messageItems() const { return m_messageItems; }
    [[nodiscard]] int dbOffset() const { return m_dbOffset; }
    [[nodiscard]] bool shouldScrollToTop() const { return m_shouldScrollToTop; }
    [[nodiscard]] bool isMessageTipVisible() const { return m_messageTipVisible; }
    [[nodiscard]] RVNoticeMessageTipView* messageTipView();

    void loadMessages();
    void refreshMoreMessageList();
    void configMessageTipVisible(bool visible);
    void tipClickHandle();

    // Table.
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    inline static const QString kUnsupportedCellId = QStringLiteral("unBuildCellId");
    inline static const QString kUnsupportedText = QStringLiteral("暂不支持的消息类型，请更新后查看！");
    static constexpr double kNearTopOffset = 200;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void registerNotification();
    void readMessage();
    void isShowTableViewFooterView(bool show);
    void didReceiveNewMessage(const Notification& notification);
    void openLink(const QVariant& link);
    [[nodiscard]] QRect tipFrame(bool visible);

    RVChatListItem m_groupItem;
    // The view may go before the screen (a window torn down with the stack); late notices then
    // find no table.
    QPointer<UITableView> m_tableView;
    int m_dbOffset = 0;
    RVNoticeList m_messageItems;
    double m_preOffsetY = 0;
    bool m_shouldScrollToTop = true;
    bool m_messageTipVisible = false;
    RVNoticeMessageTipView* m_messageTipView = nullptr;
};
