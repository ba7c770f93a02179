// The chat screen on a conversation of 100,000 stored messages: opening it (unsent messages and
// the newest page read from the store, rows built and laid out on screen), and scrolling back
// 200 rows, which pulls ten older pages from the store while the table keeps its place.
#include "Clock.h"
#include "DeviceProfile.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMessages = 100'000;
constexpr int kScrollBackRows = 200;
constexpr qint64 kPeer = 90001;

struct World {
    QTemporaryDir home;
    RVContactItem peer;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(10001);
        peer.contactId = kPeer;
        peer.groupId = kPeer;
        peer.setNickname(QStringLiteral("客服"));
        RVMessageList batch;
        for (int i = 1; i <= kMessages; ++i) {
            auto m = std::make_shared<RVMessageItem>();
            m->guid = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
            m->chatId = kPeer;
            m->isMyMsg = i % 3 == 0;
            m->fromId = m->isMyMsg ? 10001 : kPeer;
            m->msgid = i;
            m->msgTime = 1'600'000'000 + qint64(i) * 45;
            m->content = QStringLiteral("第%1条消息，长度和一句普通的聊天差不多。").arg(i);
            m->isRead = true;
            m->viewed = true;
            batch.push_back(m);
            if (batch.size() == 5'000) {
                RVMessageDBHelper::insertMessages(batch);
                batch.clear();
            }
        }
        RVMessageDBHelper::insertMessages(batch);
    }
    ~World() { RVDatabaseManager::closeUserTableDatabase(); }
};

World& world() {
    static World instance;
    return instance;
}

// The screen open on the conversation in a window of the phone's size.
struct OpenChat {
    std::unique_ptr<UIWindow> window = std::make_unique<UIWindow>();
    WQMT_BaseChatController* screen = new WQMT_BaseChatController();

    explicit OpenChat(const RVContactItem& peer) {
        window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
        screen->configCurrentChatViewController(peer, 1);
        window->setRootViewController(new UINavigationController(screen));
        window->makeKeyAndVisible();
        QCoreApplication::processEvents();
    }
    [[nodiscard]] int bubbles() const {
        int count = 0;
        for (const auto& m : screen->messageArray()) {
            count += m->categoryType() == 0 ? 1 : 0;
        }
        return count;
    }
};

void BM_ChatOpen(benchmark::State& state) {
    World& w = world();
    int rows = 0;
    for (auto _ : state) {
        OpenChat chat(w.peer);
        rows = int(chat.screen->messageArray().size());
        state.PauseTiming();
        chat.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ChatOpen)->Unit(benchmark::kMillisecond);

void BM_ChatScrollBack200Rows(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        auto chat = std::make_unique<OpenChat>(w.peer);
        const int target = chat->bubbles() + kScrollBackRows;
        UITableView* table = chat->screen->messageTableView();
        state.ResumeTiming();
        while (chat->bubbles() < target) {
            // Scroll up a screen at a time; past the top the pull asks for the next page.
            const double y = table->contentOffset().y() - table->height();
            table->setContentOffset(QPointF(0, std::max(-60.0, y)));
            if (y <= 0) {
                chat->screen->scrollViewDidEndDecelerating(table);
                QElapsedTimer waited;
                waited.start();
                const int before = chat->bubbles();
                while (chat->bubbles() == before && waited.elapsed() < 5'000) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
            }
            QCoreApplication::processEvents();
        }
        state.PauseTiming();
        chat.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows_back"] = kScrollBackRows;
}
BENCHMARK(BM_ChatScrollBack200Rows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv);
}
