#pragma once

#include "RVMessageItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class UINavigationController;
class WQMT_BaseChatController;

// The chat screen's multi-select mode: entering it from a pressed bubble, the edit bar's taps
// (forwarding the chosen bubbles; deleting them after a confirmation) and leaving it. The rows'
// ticks and the chosen list are the screen's; this class changes them. Owned by the screen,
// which rebuilds its navigation bar when the mode changes. Main thread.
class WQChatMultiSelect : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using MessageList = QList<Message>;

    WQChatMultiSelect(WQMT_BaseChatController* screen, std::function<void()> rebuildNavigationBar);

    // Starts the mode with the bubble of the menu's row chosen.
    void operationMore();
    // The tapped edit-bar button, told by its tag.
    void scrollViewEditMenuViewClick(QWidget* button);
    void editForwardBtnClick();
    void editDeleteBtnClick();
    // The deletion was confirmed: the chosen messages leave the store and the table, and the
    // mode ends.
    void alertClickDeleteMessage();
    void onCancelBtnClick();

    // Pushes the forwarding screen with the messages; finish runs when they have been sent.
    static void pushForwardScreen(UINavigationController* navigation, const MessageList& messages,
                                  std::function<void()> finish);

    inline static const QString kChooseForward = QStringLiteral("请选择转发内容!");
    inline static const QString kDeleteConfirm = QStringLiteral("删除后消息将不会出现在你的消息记录中");
    static constexpr double kErrorSeconds = 1.2;

private:
    // msgids: the chosen messages' ids joined by commas.
    void deleteChatRecords(const QString& msgids);

    QPointer<WQMT_BaseChatController> m_screen;
    std::function<void()> m_rebuildNavigationBar;
};
