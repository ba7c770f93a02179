// The chat screen on a conversation of 100,000 stored messages: opening it (unsent messages and
// the newest page read from the store, rows built and laid out on screen), scrolling back 200
// rows, which pulls ten older pages from the store while the table keeps its place, and the
// time from the send key to the first painted frame of the sent message's bubble, with the
// platform server in this process answering the send.
#include "BenchSpread.h"
#include "ChatOnScreen.h"
#include "FirstPaint.h"

#include "PlatformServer.h"
#include "RVDatabaseManager.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetworkReachabilityManager.h"
#include "RVUdpConfig.h"
#include "ServerContext.h"
#include "UITableView.h"
#include "WQAttributedTextView.h"
#include "WQBaseMessageCell.h"
#include "WQMessageInputView.h"
#include "WQStretchableImageView.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 100'000;
constexpr int kScrollBackRows = 200;
constexpr qint64 kPeer = 90001;

constexpr int kUid = 10001;
constexpr int kSends = 40;

struct World {
    QTemporaryDir home;
    bool stored = true;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVMessageList batch;
        for (int i = 1; i <= kMessages; ++i) {
            auto m = std::make_shared<RVMessageItem>();
            m->guid = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
            m->chatId = kPeer;
            m->isMyMsg = i % 3 == 0;
            m->fromId = m->isMyMsg ? kUid : kPeer;
            m->msgid = i;
            m->msgTime = 1'600'000'000 + qint64(i) * 45;
            m->content = QStringLiteral("第%1条消息，长度和一句普通的聊天差不多。").arg(i);
            m->isRead = true;
            m->viewed = true;
            batch.push_back(m);
            if (batch.size() == 5'000) {
                stored = RVMessageDBHelper::insertMessages(batch) && stored;
                batch.clear();
            }
        }
        stored = RVMessageDBHelper::insertMessages(batch) && stored;
    }
    ~World() { RVDatabaseManager::closeUserTableDatabase(); }
};

World& world() {
    static World instance;
    return instance;
}

// Whether the conversation the chat benchmarks open was stored; a benchmark without it is told it
// measures nothing.
bool conversationStored(benchmark::State& state) {
    if (!world().stored) {
        state.SkipWithError("the conversation was not stored");
    }
    return world().stored;
}

void BM_ChatOpen(benchmark::State& state) {
    if (!conversationStored(state)) {
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        ChatOnScreen chat(kPeer);
        rows = int(chat.screen->messageArray().size());
        state.PauseTiming();
        chat.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows <= 0) {
        state.SkipWithError("the chat opened without its messages");
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ChatOpen)->Unit(benchmark::kMillisecond);

void BM_ChatScrollBack200Rows(benchmark::State& state) {
    if (!conversationStored(state)) {
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto chat = std::make_unique<ChatOnScreen>(kPeer);
        const int target = chat->bubbles() + kScrollBackRows;
        UITableView* table = chat->screen->messageTableView();
        state.ResumeTiming();
        while (chat->bubbles() < target) {
            // Scroll up a screen at a time; past the top the pull asks for the next page.
            const double y = table->contentOffset().y() - table->height();
            table->setContentOffset(QPointF(0, std::max(-60.0, y)));
            if (y <= 0) {
                chat->screen->table()->scrollViewDidEndDecelerating(table);
                QElapsedTimer waited;
                waited.start();
                const int before = chat->bubbles();
                while (chat->bubbles() == before && waited.elapsed() < 5'000) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                if (chat->bubbles() == before) {
                    state.SkipWithError("the older pages stopped coming");
                    return;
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

bool pump(const std::function<bool()>& done, int timeoutMs = 20'000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The signed-in link to a platform server in this process, so a sent message goes out and its
// answer comes back as in the product.
struct Online : RVIMClientCallbackDelegate {
    PlatformServer server{PlatformServer::Options{QStringLiteral("demo"), {}}};
    std::atomic<bool> ok{false};

    Online() {
        server.listen(0);
        RVUdpConfig::configApp(9, 0);
        RVUdpConfig::setupServer(server.baseUrl());
        RVIMClientManager::shared().setCallbackDelegate(this);
        RVIMClientManager::shared().loginWithUid(kUid, server.context().sessions.issue(kUid));
        RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
        pump([this] { return ok.load(); });
    }
    ~Online() override { RVIMClientManager::shared().setCallbackDelegate(nullptr); }
    void imClientDidOk() override { ok = true; }
};

// Made by the first send and ended by main while the application still runs, so the server
// removes its files.
std::unique_ptr<Online> g_online;

std::vector<double> g_tapToBubble;

// The newest row of the chat holding the given text, or -1.
int rowWithText(const ChatOnScreen& chat, const QString& text) {
    const auto& rows = chat.screen->messageArray();
    for (int i = int(rows.size()) - 1; i >= 0; --i) {
        if (rows.at(i)->content == text) {
            return i;
        }
    }
    return -1;
}

// One text typed into the composer, then the clock runs from the send key to the first painted
// frame of its bubble. Between sends the answer of the last one and the end of its scroll are
// waited for, out of the clock, so each send finds the line idle and the chat at rest, as a
// person typing does.
void BM_TapToBubble(benchmark::State& state) {
    if (!conversationStored(state)) {
        return;
    }
    if (!g_online) {
        g_online = std::make_unique<Online>();
    }
    if (!g_online->ok) {
        state.SkipWithError("the link did not come up");
        return;
    }
    ChatOnScreen chat(kPeer);
    WQAttributedTextView* field = chat.screen->inputBar()->inputView()->inputTextView();
    QApplication::setActiveWindow(chat.window.get());
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    pump([field] { return field->hasFocus(); }, 2'000);
    int sent = 0;
    UITableView* table = chat.screen->messageTableView();
    for (auto _ : state) {
        // A person types the next message long after the chat has scrolled to the last one: a
        // send into a scroll still running shows its bubble only when that scroll brings it up.
        if (!pump(
                [table] { return table->contentOffset().y() >= table->maximumContentOffset().y() - 0.5; })) {
            state.SkipWithError("the chat did not come to rest at its newest message");
            return;
        }
        const QString text = QStringLiteral("ok %1").arg(++sent);
        QTest::keyClicks(field, text);
        QCoreApplication::processEvents();
        // The bubble counts once a frame paints it above the composer's edge: a row made below
        // that edge and painted there is behind the composer still.
        FirstPaint bubble([&]() -> QWidget* {
            const int row = rowWithText(chat, text);
            auto* cell =
                row < 0 ? nullptr
                        : dynamic_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath(0, row)));
            QWidget* background = cell ? cell->messageBackgroudView() : nullptr;
            const double visibleBottom = table->height() - table->contentInset().bottom;
            return background && background->mapTo(table, QPoint(0, 0)).y() < visibleBottom ? background
                                                                                            : nullptr;
        });
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(field, Qt::Key_Return);
        if (!bubble.wait()) {
            state.SkipWithError("the bubble was not painted");
            return;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        g_tapToBubble.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        const bool answered = pump([&] {
            const int row = rowWithText(chat, text);
            return row >= 0 && chat.screen->messageArray().at(row)->status == 0 &&
                   chat.screen->messageArray().at(row)->msgid > 0;
        });
        if (!answered) {
            state.SkipWithError("the message was not sent");
            return;
        }
    }
}
BENCHMARK(BM_TapToBubble)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kSends);

void printTapToBubble() {
    if (g_tapToBubble.empty()) {
        return;
    }
    std::printf("send key to the bubble's first painted frame, %zu sends:\n ", g_tapToBubble.size());
    for (size_t i = 0; i < g_tapToBubble.size(); ++i) {
        std::printf(" %.2f", g_tapToBubble[i]);
    }
    const BenchSpread ms = BenchSpread::of(g_tapToBubble);
    std::printf(" ms\n  low / median / high: %.2f / %.2f / %.2f ms (one frame at 60 Hz: 16.67 ms)\n", ms.low,
                ms.median, ms.high);
}

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, [] {
        printTapToBubble();
        g_online.reset();
    });
}
