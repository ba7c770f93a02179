// Reloading the messages tab's list of 2,000 conversations: reading every chat-list row from the
// per-user store and rebinding the rows on screen (what a change notification costs once its
// 0.2 s window closes), and the store read alone for comparison.
#include "DeviceProfile.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVNetworkReachabilityManager.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kConversations = 2'000;

// A signed-in user's store holding the conversations, and the chat list on screen.
struct World {
    QTemporaryDir home;
    std::unique_ptr<UIWindow> window;
    RVChatListController* screen = nullptr;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(10001);
        RVChatList rows;
        for (int i = 0; i < kConversations; ++i) {
            auto row = std::make_shared<RVChatListItem>();
            row->groupId = 100'000 + i;
            row->contactId = row->groupId;
            row->nickname = QStringLiteral("会话%1").arg(i);
            row->content = QStringLiteral("最后一条消息的摘要，长度接近一条普通聊天文字 %1").arg(i);
            row->lastMsgTime = 1'700'000'000 + i;
            row->unReadCount = i % 7;
            row->sort = i % 50 == 0;
            row->remindState = i % 13 == 0 ? 1 : 0;
            rows.push_back(row);
        }
        RVChatListDBHelper::insertChatListItems(rows);
        RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
        window = std::make_unique<UIWindow>();
        window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        screen = new RVChatListController();
        window->setRootViewController(new UINavigationController(screen));
        window->show();
        QCoreApplication::processEvents();
    }
    ~World() {
        window.reset();
        RVDatabaseManager::closeUserTableDatabase();
    }
};

// Made on first use and ended before the application object is (its window cannot outlive it).
std::unique_ptr<World> g_world;

World& world() {
    if (!g_world) {
        g_world = std::make_unique<World>();
    }
    return *g_world;
}

void BM_ChatListReload(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.screen->initData();
        QCoreApplication::processEvents();
    }
    if (w.screen->dataList().size() != size_t(kConversations)) {
        state.SkipWithError("the list does not hold every conversation");
    }
    state.counters["rows"] = double(w.screen->dataList().size());
}
BENCHMARK(BM_ChatListReload)->Unit(benchmark::kMillisecond);

void BM_ChatListStoreRead(benchmark::State& state) {
    world();
    size_t rows = 0;
    for (auto _ : state) {
        rows = RVChatListDBHelper::selectChatList().size();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != size_t(kConversations)) {
        state.SkipWithError("the store did not give every conversation");
    }
}
BENCHMARK(BM_ChatListStoreRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] { g_world.reset(); });
}
