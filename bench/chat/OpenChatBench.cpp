// Opening a chat from the chat list: from the tap on the conversation's row to the first painted
// frame of its chat screen, for a conversation of 100,000 stored messages of every kind against
// one of 20, in paired rounds whose first side alternates (see PairedTimes.h). The history's
// size should not show: the screen reads one page, newest first, whatever lies behind it.
#include "FirstPaint.h"
#include "MixedHistory.h"
#include "PairedTimes.h"

#include "DeviceProfile.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVNetworkReachabilityManager.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"
#include "WidgetBenchMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kLargePeer = 90001;
constexpr qint64 kSmallPeer = 90002;
constexpr int kLargeHistory = 100'000;
constexpr int kSmallHistory = 20;
constexpr int kRounds = 15;

// The signed-in user's store with both conversations, and the chat list on screen.
struct World {
    QTemporaryDir home;
    std::unique_ptr<UIWindow> window;
    UINavigationController* stack = nullptr;
    RVChatListController* list = nullptr;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(10001);
        const QStringList pictures = mixed_history::savePictures(20);
        mixed_history::store(kLargePeer, kLargeHistory, mixed_history::Kinds::Mixed, pictures);
        mixed_history::store(kSmallPeer, kSmallHistory, mixed_history::Kinds::Mixed, pictures);
        RVChatList rows;
        for (const qint64 peer : {kLargePeer, kSmallPeer}) {
            auto row = std::make_shared<RVChatListItem>();
            row->groupId = peer;
            row->contactId = peer;
            row->nickname = peer == kLargePeer ? QStringLiteral("老客户") : QStringLiteral("新客户");
            row->content = QStringLiteral("最后一条消息");
            row->lastMsgTime = 1'700'000'000 + peer;
            rows.push_back(row);
        }
        RVChatListDBHelper::insertChatListItems(rows);
        WQMT_BaseChatController::registerScreen();
        RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
        window = std::make_unique<UIWindow>();
        window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        list = new RVChatListController();
        stack = new UINavigationController(list);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        QDeadlineTimer deadline(10'000);
        while (list->dataList().size() < 2 && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    ~World() {
        window.reset();
        RVDatabaseManager::closeUserTableDatabase();
    }

    // Runs the event loop until no transition of the stack runs; false if one never ends.
    bool settled() {
        QDeadlineTimer deadline(10'000);
        while (stack->isTransitioning() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        return !stack->isTransitioning();
    }

    [[nodiscard]] WQMT_BaseChatController* chat() const {
        return qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
    }

    // Milliseconds from the tap on the peer's row to the chat's first painted frame; < 0 when
    // it did not open.
    double open(qint64 peer) {
        int row = -1;
        for (size_t i = 0; i < list->dataList().size(); ++i) {
            row = list->dataList()[i]->groupId == peer ? int(i) : row;
        }
        UITableViewCell* cell = list->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(row, 0));
        if (!cell) {
            return -1;
        }
        FirstPaint painted([this, peer]() -> QWidget* {
            WQMT_BaseChatController* screen = chat();
            return screen && screen->inputBar()->currentUserID() == peer && screen->isViewLoaded()
                       ? screen->messageTableView()
                       : nullptr;
        });
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
        if (!painted.wait()) {
            return -1;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // Back to the list, out of the clock, once the push has ended (a pop waits for it):
        // the chat released, the list painted again.
        if (!settled() || !stack->popViewController(false) || !settled() ||
            stack->topViewController() != list) {
            return -1;
        }
        return ms;
    }
};

// Made at the first benchmark and ended by main while the application still runs, so the
// window closes and the home is removed.
std::unique_ptr<World> g_world;
World& world() {
    if (!g_world) {
        g_world = std::make_unique<World>();
    }
    return *g_world;
}

PairedTimes g_rounds("100,000 messages", "20 messages", "ms", "100k/20");

void BM_OpenChatLargeAgainstSmall(benchmark::State& state) {
    World& w = world();
    // One uncounted open of each: the first opens build the cell kinds and fonts that later
    // ones reuse.
    if (w.open(kLargePeer) < 0 || w.open(kSmallPeer) < 0) {
        state.SkipWithError("the chat did not open");
        return;
    }
    for (auto _ : state) {
        const bool largeFirst = g_rounds.firstGoesFirst();
        const double a = w.open(largeFirst ? kLargePeer : kSmallPeer);
        const double b = w.open(largeFirst ? kSmallPeer : kLargePeer);
        if (a < 0 || b < 0) {
            state.SkipWithError("the chat did not open");
            return;
        }
        const double large = largeFirst ? a : b;
        const double small = largeFirst ? b : a;
        g_rounds.add(large, small);
        state.SetIterationTime(large / 1000.0);
        state.counters["ratio"] += g_rounds.lastRatio();
    }
    state.counters["ratio"] /= double(state.iterations());
}
BENCHMARK(BM_OpenChatLargeAgainstSmall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] {
        g_rounds.print("tap on a chat-list row to the chat's first painted frame");
        g_world.reset();
    });
}
