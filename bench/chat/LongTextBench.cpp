// Texts as long as a pushed text may be (50,000 and 20,000 faces, 200,000 letters, 120,000
// braces), each alone in its chat: the layout of each at a bubble's width, on the thread that
// measures it, and the opening of its chat, from the screen's first frame to the frame that draws
// the bubble at the text's whole height, with the longest time the window's thread did not turn
// its event loop meanwhile. Caches are emptied before each open, as on a first open; a chat of one
// short text is opened once before, so these figures leave out what a process's first chat costs
// whatever it holds. Then the bubble is scrolled up through 20 screens, each step waited for until
// the bubble has drawn it, with the longest hold meanwhile (not in the round's time).
//
// The first opening of a process: this program runs itself as a child for each round, which shows
// the chat list of the one conversation, waits for its first frame, taps the row and waits until
// the bubble is drawn at the text's whole height, and reports the longest hold of the window's
// thread meanwhile and that thread's processor time; a chat of one short text is opened the same
// way, for what any first chat costs, and the longest text once more as a received message not
// read yet, whose opening also clears the row's count and reports the message read.
//
// A round that measured nothing (a size of zero, a bubble never drawn whole, a child that
// reported nothing) ends the program with a failure.
#include "ChatOnScreen.h"

#include "BenchSpread.h"

#include "KzEmojiDisplayCache.h"
#include "KzEmojiLabel.h"
#include "RVChatCache.h"
#include "RVChatListController.h"
#include "RVChatListDBHelper.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetworkReachabilityManager.h"
#include "UITableView.h"
#include "UITableViewCell.h"
#include "WQChatTextMeasure.h"
#include "WQMessageOfTextCell.h"
#include "WQTableViewCellUtility.h"
#include "WidgetBenchMain.h"
#include "WindowThreadHold.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr int kUid = 10001;
constexpr qint64 kFirstPeer = 91001;
constexpr qint64 kWarmUpPeer = 92001;
constexpr int kScrollSteps = 20;
constexpr int kFirstOpenRounds = 5;
const char* const kFirstOpenArgument = "--first-open=";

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

constexpr int kFirstOpenShortText = 4;
constexpr int kFirstOpenUnread = 5;

// The first openings: the long shapes, then a short text, then the longest shape unread.
const Shape& firstOpenShape(size_t index) {
    static const Shape shortText{"one short text", QStringLiteral("你好")};
    static const Shape unreadFaces{"50,000 unread", shapes().front().text};
    if (index == kFirstOpenUnread) {
        return unreadFaces;
    }
    return index < shapes().size() ? shapes()[index] : shortText;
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

// The bubble of the chat's one text, once it is drawn whole: its label shows the text at the
// height the bubble measured for it. Nothing is measured here, so the wait warms up nothing that
// the opening would do itself.
class TextBubbleDrawn {
public:
    explicit TextBubbleDrawn(WQMT_BaseChatController* screen) : m_screen(screen) {}

    // Runs the event loop until the frame that draws the bubble whole has been painted.
    bool wait(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        if (!runUntil([this] { return shownWhole() != nullptr; }, timeoutMs)) {
            return false;
        }
        KzEmojiLabel* label = m_label;
        FirstPaint painted([label] { return label; });
        label->update();
        return runUntil([&painted] { return painted.painted(); },
                        int(std::max<qint64>(1, deadline.remainingTime())));
    }
    [[nodiscard]] KzEmojiLabel* label() const { return m_label; }

private:
    KzEmojiLabel* shownWhole() {
        const auto& rows = m_screen->messageArray();
        const auto text =
            std::find_if(rows.begin(), rows.end(), [](const auto& m) { return m->categoryType() == 0; });
        auto* cell =
            text == rows.end()
                ? nullptr
                : qobject_cast<WQMessageOfTextCell*>(m_screen->messageTableView()->cellForRowAtIndexPath(
                      IndexPath::forRow(int(text - rows.begin()), 0)));
        m_label = cell ? cell->labelMessageContent() : nullptr;
        const bool whole = m_label && m_label->attributedText() && !m_label->attributedText()->isEmpty() &&
                           m_label->height() >= std::floor(cell->messageTextSize().height());
        return whole ? m_label : nullptr;
    }

    WQMT_BaseChatController* m_screen;
    KzEmojiLabel* m_label = nullptr;
};

// The child's part: a fresh process whose window shows the chat list of one conversation, whose
// one message is the shape's text; the tap on its row opens the process's first chat. Prints
// "first open <held ms> <tap to drawn ms> <processor ms of the window's thread>".
int firstOpenInThisProcess(size_t index) {
    const Shape& shape = firstOpenShape(index);
    const bool unread = index == kFirstOpenUnread;
    QTemporaryDir home;
    qputenv("LANXU_HOME", home.path().toUtf8());
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    auto message = std::make_shared<RVMessageItem>();
    message->guid = QStringLiteral("a").repeated(32);
    message->chatId = kFirstPeer;
    message->fromId = kFirstPeer;
    message->msgid = 1;
    message->msgTime = 1'700'000'000;
    message->content = shape.text;
    message->isRead = !unread;
    message->viewed = !unread;
    RVMessageDBHelper::insertMessages({message});
    auto row = std::make_shared<RVChatListItem>();
    row->groupId = kFirstPeer;
    row->contactId = kFirstPeer;
    row->nickname = QStringLiteral("客服");
    row->content = shape.text;
    row->lastMsgTime = message->msgTime;
    row->guid = message->guid;
    row->msgid = message->msgid;
    row->unReadCount = unread ? 1 : 0;
    RVChatListDBHelper::insertChatListItems({row});
    // A contact of the user, as a friend who writes is: stored with its search spelling.
    RVContactItem contact;
    contact.contactId = kFirstPeer;
    contact.groupId = kFirstPeer;
    contact.setNicknameWithSearchKeys(row->nickname, QStringLiteral("kefu"), QStringLiteral("kf"));
    RVContactListDBHelper::insertOrReplaceContact(contact);
    WQMT_BaseChatController::registerScreen();
    RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);

    auto window = std::make_unique<UIWindow>();
    window->resize(DeviceProfile::current().screenWidth, DeviceProfile::current().screenHeight);
    auto* list = new RVChatListController();
    auto* stack = new UINavigationController(list);
    window->setRootViewController(stack);
    FirstPaint listShown(
        [list]() -> QWidget* { return list->dataList().empty() ? nullptr : list->listTableView(); });
    window->makeKeyAndVisible();
    if (!runUntil([&listShown] { return listShown.painted(); }, 20'000)) {
        std::fprintf(stderr, "the chat list was never shown\n");
        return 1;
    }
    // What the launch left for later runs out before the tap, as it would while a person looks.
    QElapsedTimer idle;
    idle.start();
    (void)runUntil([&idle] { return idle.elapsed() >= 500; }, 1000);
    UITableViewCell* cell = list->listTableView()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
    if (!cell) {
        std::fprintf(stderr, "no row to tap\n");
        return 1;
    }

    EventLoopGaps gaps;
    QElapsedTimer sinceTap;
    const double cpuBefore = threadCpuMs();
    sinceTap.start();
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    WQMT_BaseChatController* screen = nullptr;
    if (!runUntil(
            [&] { return (screen = qobject_cast<WQMT_BaseChatController*>(stack->topViewController())); },
            60'000)) {
        std::fprintf(stderr, "the chat never opened\n");
        return 1;
    }
    TextBubbleDrawn drawn(screen);
    if (!drawn.wait(60'000)) {
        std::fprintf(stderr, "the bubble was never drawn whole\n");
        return 1;
    }
    const double held = gaps.longestMs();
    const double ms = double(sinceTap.nsecsElapsed()) / 1e6;
    const double cpu = threadCpuMs() - cpuBefore;
    // The clock has stopped: the bubble's height is checked against the text's own measure.
    const double needed = WQChatTextMeasure::preferredSize(WQTableViewCellUtility::kTextFontSize, shape.text,
                                                           WQTableViewCellUtility::textMaxWidth())
                              .height();
    if (drawn.label()->height() < std::floor(needed)) {
        std::fprintf(stderr, "the bubble was drawn at %d of the text's %.0f points\n",
                     drawn.label()->height(), needed);
        return 1;
    }
    std::printf("first open %.3f %.3f %.3f\n", held, ms, cpu);
    std::fflush(stdout);
    window.reset();
    RVDatabaseManager::closeUserTableDatabase();
    return 0;
}

struct FirstOpen {
    double heldMs = 0;
    double drawnMs = 0;
    double cpuMs = 0;
};

// Runs this program as a child that opens its first chat on the shape; nothing when it reported
// nothing.
std::optional<FirstOpen> firstOpenInAChild(size_t index) {
    const auto words = reportOfAFreshProcess(
        {QString::fromLatin1(kFirstOpenArgument) + QString::number(index)}, 180'000,
        [](const auto& w) { return w.size() == 5 && w[0] == "first" && w[1] == "open"; });
    if (!words) {
        return std::nullopt;
    }
    return FirstOpen{(*words)[2].toDouble(), (*words)[3].toDouble(), (*words)[4].toDouble()};
}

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
        state.SkipWithError("the text measured nothing");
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
            state.SkipWithError("the bubble was never drawn at the text's height");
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
                state.SkipWithError("a scrolled bubble was never drawn");
                return;
            }
        }
        if (steps < kScrollSteps) {
            state.SkipWithError("the bubble was too short to scroll through");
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

std::map<int, std::vector<FirstOpen>> g_firstOpens;

void BM_LongTextFirstOpen(benchmark::State& state) {
    const auto index = size_t(state.range(0));
    state.SetLabel(firstOpenShape(index).name);
    std::vector<FirstOpen>& rounds = g_firstOpens[int(index)];
    for (auto _ : state) {
        const auto opened = firstOpenInAChild(index);
        if (!opened || opened->heldMs <= 0 || opened->cpuMs <= 0) {
            state.SkipWithError("the child's first opening measured nothing");
            return;
        }
        rounds.push_back(*opened);
        state.SetIterationTime(opened->drawnMs / 1000.0);
    }
    const auto spread = [&rounds](double FirstOpen::*figure) {
        std::vector<double> values;
        for (const FirstOpen& round : rounds) {
            values.push_back(round.*figure);
        }
        return BenchSpread::of(std::move(values));
    };
    state.counters["held_median_ms"] = spread(&FirstOpen::heldMs).median;
    state.counters["held_max_ms"] = spread(&FirstOpen::heldMs).high;
    state.counters["cpu_median_ms"] = spread(&FirstOpen::cpuMs).median;
}
BENCHMARK(BM_LongTextFirstOpen)
    ->DenseRange(0, kFirstOpenUnread)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kFirstOpenRounds);

void printFirstOpens() {
    if (g_firstOpens.empty()) {
        return;
    }
    std::printf("the first chat of a process, %d fresh processes each: low / median / high\n",
                kFirstOpenRounds);
    for (const auto& [index, rounds] : g_firstOpens) {
        std::vector<double> held;
        std::vector<double> cpu;
        std::vector<double> drawn;
        for (const FirstOpen& round : rounds) {
            held.push_back(round.heldMs);
            cpu.push_back(round.cpuMs);
            drawn.push_back(round.drawnMs);
        }
        const BenchSpread h = BenchSpread::of(held);
        const BenchSpread c = BenchSpread::of(cpu);
        const BenchSpread d = BenchSpread::of(drawn);
        std::printf("  %-16s held %.1f / %.1f / %.1f ms, window's thread %.1f / %.1f / %.1f ms of processor, "
                    "drawn after %.0f / %.0f / %.0f ms\n",
                    firstOpenShape(size_t(index)).name, h.low, h.median, h.high, c.low, c.median, c.high,
                    d.low, d.median, d.high);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kFirstOpenArgument, std::strlen(kFirstOpenArgument)) == 0) {
            const int index = std::atoi(argv[i] + std::strlen(kFirstOpenArgument));
            if (index < 0 || index > kFirstOpenUnread) {
                return 2;
            }
            return runWidgetProgram(argc, argv, [index] { return firstOpenInThisProcess(size_t(index)); });
        }
    }
    return runWidgetBenchmarks(argc, argv, printFirstOpens);
}
