// Texts as long as a pushed text may be (50,000 and 20,000 faces, 200,000 letters, 120,000
// braces), each alone in its chat: the layout of each at a bubble's width, on the thread that
// measures it, and the opening of its chat, from the screen's first frame to the frame that draws
// the bubble at the text's whole height, with the longest time the window's thread did not turn
// its event loop meanwhile. Caches are emptied before each open, as on a first open; a chat of one
// short text is opened once before, so the figures leave out what a process's first chat costs
// whatever it holds (`bench_open_chat` measures that). Then the bubble is scrolled up through 20
// screens, each step waited for until the bubble has drawn it, with the longest hold meanwhile (not
// in the round's time). A round that
// measured nothing (a size of zero, a bubble never drawn whole) ends the program with a failure.
#include "ChatOnScreen.h"

#include "KzEmojiDisplayCache.h"
#include "KzEmojiLabel.h"
#include "RVChatCache.h"
#include "RVContactItem.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "UITableView.h"
#include "WQChatTextMeasure.h"
#include "WQMessageOfTextCell.h"
#include "WQTableViewCellUtility.h"
#include "WidgetBenchMain.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int kUid = 10001;
constexpr qint64 kFirstPeer = 91001;
constexpr qint64 kWarmUpPeer = 92001;
constexpr int kScrollSteps = 20;

struct Shape {
    const char* name;
    QString text;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all{
        {"50,000 faces", QStringLiteral("[微笑]").repeated(50'000)},
        {"20,000 faces", QStringLiteral("[微笑]").repeated(20'000)},
        {"200,000 letters", QString(200'000, QLatin1Char('a'))},
        {"120,000 braces", QString(120'000, QLatin1Char('{'))},
    };
    return all;
}

bool g_measuredNothing = false;

void fail(benchmark::State& state, const char* why) {
    g_measuredNothing = true;
    state.SkipWithError(why);
}

// Each shape the one message of its own conversation.
struct World {
    QTemporaryDir home;

    World() {
        qputenv("LANXU_HOME", home.path().toUtf8());
        RVDatabaseManager::openUserDatabaseForUid(kUid);
        RVMessageList batch;
        for (size_t i = 0; i < shapes().size(); ++i) {
            auto m = std::make_shared<RVMessageItem>();
            m->guid = QStringLiteral("%1").arg(i + 1, 32, 16, QLatin1Char('0'));
            m->chatId = kFirstPeer + qint64(i);
            m->fromId = m->chatId;
            m->msgid = qint64(i) + 1;
            m->msgTime = 1'700'000'000;
            m->content = shapes()[i].text;
            m->isRead = true;
            m->viewed = true;
            batch.push_back(m);
        }
        auto warmUp = std::make_shared<RVMessageItem>(*batch.front());
        warmUp->guid = QStringLiteral("f").repeated(32);
        warmUp->chatId = kWarmUpPeer;
        warmUp->fromId = kWarmUpPeer;
        warmUp->msgid = 100;
        warmUp->content = QStringLiteral("你好");
        batch.push_back(warmUp);
        RVMessageDBHelper::insertMessages(batch);
        // The contact's search spelling is made once per process: not part of any open.
        RVContactItem contact;
        contact.setNickname(QStringLiteral("客服"));
    }
    ~World() { RVDatabaseManager::closeUserTableDatabase(); }
};

World& world() {
    static World instance;
    return instance;
}

// The longest wait between two turns of the window's event loop while this lives.
class EventLoopGaps {
public:
    EventLoopGaps() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    [[nodiscard]] double longestMs() const {
        return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

void BM_LongTextLayout(benchmark::State& state) {
    const Shape& shape = shapes().at(size_t(state.range(0)));
    state.SetLabel(shape.name);
    const WQChatTextMeasure::Style style = WQChatTextMeasure::style(WQTableViewCellUtility::kTextFontSize);
    const int width = WQTableViewCellUtility::textMaxWidth();
    double height = 0;
    for (auto _ : state) {
        height = WQChatTextMeasure::preferredSize(style, shape.text, width).height();
        benchmark::DoNotOptimize(height);
    }
    if (height <= 0) {
        fail(state, "the text measured nothing");
        return;
    }
    state.counters["height"] = height;
}
BENCHMARK(BM_LongTextLayout)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongTextOpen(benchmark::State& state) {
    world();
    static const bool warmedUp = [] {
        const ChatOnScreen chat(kWarmUpPeer);
        return true;
    }();
    (void)warmedUp;
    const Shape& shape = shapes().at(size_t(state.range(0)));
    state.SetLabel(shape.name);
    const qint64 peer = kFirstPeer + state.range(0);
    const int width = WQTableViewCellUtility::textMaxWidth();
    const double needed = std::floor(
        WQChatTextMeasure::preferredSize(WQTableViewCellUtility::kTextFontSize, shape.text, width).height());
    double longestGap = 0;
    double longestScrollGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RVChatCache::shared().userSessionDidEnd();
        KzEmojiDisplayCache::shared().removeAll();
        state.ResumeTiming();
        EventLoopGaps gaps;
        ChatOnScreen chat(peer);
        KzEmojiLabel* label = nullptr;
        bool drawn = false;
        QDeadlineTimer deadline(60'000);
        while (!drawn && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto& rows = chat.screen->messageArray();
            const auto text =
                std::find_if(rows.begin(), rows.end(), [](const auto& m) { return m->categoryType() == 0; });
            auto* cell = text == rows.end() ? nullptr
                                            : qobject_cast<WQMessageOfTextCell*>(
                                                  chat.screen->messageTableView()->cellForRowAtIndexPath(
                                                      IndexPath::forRow(int(text - rows.begin()), 0)));
            label = cell ? cell->labelMessageContent() : nullptr;
            if (label && label->attributedText() && label->height() >= needed) {
                // The frame that draws its text at that height.
                FirstPaint painted([label] { return label; });
                label->update();
                drawn = painted.wait(10'000);
            }
        }
        longestGap = std::max(longestGap, gaps.longestMs());
        if (!drawn) {
            fail(state, "the bubble was never drawn at the text's height");
            return;
        }
        // Up through the bubble a screen at a time, each step until the label has drawn it.
        state.PauseTiming();
        UITableView* table = chat.screen->messageTableView();
        EventLoopGaps scrollGaps;
        int steps = 0;
        for (; steps < kScrollSteps && table->contentOffset().y() > 0; ++steps) {
            FirstPaint painted([label] { return label; });
            table->setContentOffset(QPointF(0, std::max(0.0, table->contentOffset().y() - table->height())));
            if (!painted.wait(10'000)) {
                fail(state, "a scrolled bubble was never drawn");
                return;
            }
        }
        if (steps < kScrollSteps) {
            fail(state, "the bubble was too short to scroll through");
            return;
        }
        longestScrollGap = std::max(longestScrollGap, scrollGaps.longestMs());
        chat.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["longest_scroll_gap_ms"] = longestScrollGap;
}
BENCHMARK(BM_LongTextOpen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    runWidgetBenchmarks(argc, argv);
    return g_measuredNothing ? 1 : 0;
}
