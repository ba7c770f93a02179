#pragma once

#include "Clock.h"
#include "DeviceProfile.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WQMT_BaseChatController.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace chat_screen_test {

using Message = std::shared_ptr<RVMessageItem>;

// A signed-in user's store with one conversation, and the chat screen open on it in a
// navigation stack of a window of the current device's size, on virtual time.
class ChatScreenTest : public ::testing::Test {
protected:
    static constexpr int kUid = 10001;
    static constexpr qint64 kPeer = 90001;
    static constexpr qint64 kOther = 90002;
    static constexpr qint64 kStart = 1'700'000'000;

    void SetUp() override {
        m_time.emplace();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        peer.contactId = kPeer;
        peer.groupId = kPeer;
        peer.setNickname(QStringLiteral("客服小蓝"));
        RVContactListDBHelper::insertOrReplaceContact(peer);
        other.contactId = kOther;
        other.groupId = kOther;
        other.setNickname(QStringLiteral("王小二"));
        RVContactListDBHelper::insertOrReplaceContact(other);
    }
    void TearDown() override {
        delete window;
        testing_support::processEvents();
        RVDatabaseManager::closeUserTableDatabase();
        RVDatabaseManager::sharedManager().closeCommonDB();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        m_time.reset();
    }

    // A stored message of the conversation; sent ones get msgids 1000 + n.
    Message store(qint64 chatId, int n, bool mine, quint64 status = 0, qint64 time = 0, quint64 type = 0) {
        auto m = std::make_shared<RVMessageItem>();
        m->guid = QStringLiteral("%1%2").arg(chatId).arg(n, 26, 10, QLatin1Char('0'));
        m->chatId = chatId;
        m->fromId = mine ? kUid : chatId;
        m->isMyMsg = mine;
        m->msgType = type;
        m->content = QStringLiteral("消息 %1").arg(n);
        m->status = status;
        m->msgid = status == 0 ? 1000 + n : 0;
        m->msgTime = time ? time : kStart + n * 10;
        m->isRead = mine;
        RVMessageDBHelper::insertMessage(*m);
        return m;
    }
    void storeSent(int count, qint64 chatId = kPeer) {
        for (int n = 1; n <= count; ++n) {
            store(chatId, n, n % 3 == 0);
        }
    }
    void open(const RVContactItem& contact) {
        window = new UIWindow();
        const DeviceProfile& device = DeviceProfile::current();
        window->resize(device.screenWidth, device.screenHeight);
        screen = new WQMT_BaseChatController();
        screen->setAllowsSendVoice(true);
        screen->configCurrentChatViewController(contact, 1);
        navigation = new UINavigationController(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    static void settle(double seconds = 0.6) {
        for (double spent = 0; spent < seconds; spent += 0.1) {
            testing_support::processEvents();
            Clock::advance(0.1);
        }
        testing_support::processEvents();
    }
    // Waits until a pull's page or answer is in, moving virtual time on a tenth of a second at
    // a time. Pages are read on the thread pool and the link answers from its own thread, in
    // real time: on a busy machine any number of virtual seconds may pass before they run, so
    // the bound is on real time, never on virtual seconds.
    static bool settleUntil(const std::function<bool()>& condition, int realTimeMs = 20000) {
        return testing_support::waitFor(
            [&] {
                if (condition()) {
                    return true;
                }
                testing_support::processEvents(5);
                Clock::advance(0.1);
                return condition();
            },
            realTimeMs);
    }
    // Pulls the table past its top and lets go, as the user asks for older messages.
    void pullForOlder() {
        UITableView* table = screen->messageTableView();
        table->setContentOffset(QPointF(0, -60));
        screen->table()->scrollViewDidEndDecelerating(table);
    }
    [[nodiscard]] QList<Message> bubbles() const {
        QList<Message> rows;
        for (const Message& m : screen->messageArray()) {
            if (m->categoryType() == 0) {
                rows.append(m);
            }
        }
        return rows;
    }

    std::optional<VirtualTimeScope> m_time;
    testing_support::TempHome home;
    RVContactItem peer;
    RVContactItem other;
    UIWindow* window = nullptr;
    UINavigationController* navigation = nullptr;
    WQMT_BaseChatController* screen = nullptr;
};

} // namespace chat_screen_test
