// The first press of the chat's hold-to-talk button in a process, against the press after it:
// this program runs itself as a child for each round, which opens a chat with the real devices on
// a private sound server (a sine source as the default input), shows its voice panel, waits for
// the panel's first frame and a second more (as while a person moves to the button), holds the
// button until the recording has run for 0.3 s and lets go on the bin; then presses a second time
// the same way. For each press it reports the longest hold of the window's thread from the press
// on and that thread's processor time.
//
// A round that measured nothing (no sound server, a recording that never ran, a child that
// reported nothing) ends the program with a failure.
#include "ChatOnScreen.h"

#include "BenchSpread.h"
#include "WidgetBenchMain.h"
#include "WindowThreadHold.h"

#include "DeviceSources.h"
#include "PrivateSoundServer.h"
#include "RVDatabaseManager.h"
#include "RVSignedInUser.h"
#include "RVVoiceRecorder.h"
#include "RVVoiceRecorderView.h"
#include "WQMT_ScrollViewController.h"
#include "WQMessageInputView.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int kUid = 10001;
constexpr qint64 kPeer = 91001;
constexpr int kRounds = 5;
constexpr int kLookMs = 1000;
constexpr int kRecordingMs = 300;
const char* const kChildArgument = "--presses";

struct Press {
    double heldMs = 0;
    double cpuMs = 0;
};

// Runs the event loop for that long.
void look(int ms) {
    QElapsedTimer idle;
    idle.start();
    (void)runUntil([&idle, ms] { return idle.elapsed() >= ms; }, ms + 1000);
}

// Holds the button until the recording has run for a moment, measuring the window's thread from
// the press; then lets go on the bin and waits until the panel takes touches again.
std::optional<Press> pressOnce(RVVoiceRecorderView* panel) {
    QWidget* button = panel->recordView();
    const QPoint centre = button->rect().center();
    RVVoiceRecorder* recorder = panel->voiceRecorder();
    EventLoopGaps gaps;
    const double cpuBefore = threadCpuMs();
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    if (!runUntil([recorder] { return recorder->recorderStatus() == RVVoiceRecorder::Status::Recording; },
                  10'000)) {
        std::fprintf(stderr, "the recording never ran\n");
        return std::nullopt;
    }
    look(kRecordingMs);
    const Press press{gaps.longestMs(), threadCpuMs() - cpuBefore};
    // Let go on the bin: the recording is cancelled, with nothing sent and no message shown that
    // would still be drawing during the next press.
    const QPointF bin = button->mapFrom(panel, panel->rubishCentre().toPoint());
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, bin, button->mapToGlobal(bin), Qt::LeftButton,
                          type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &event);
    }
    if (!runUntil(
            [&] {
                return recorder->recorderStatus() == RVVoiceRecorder::Status::Idle && panel->takesTouches();
            },
            10'000)) {
        std::fprintf(stderr, "the recording never ended\n");
        return std::nullopt;
    }
    look(kLookMs);
    return press;
}

// The child's part. Prints "presses <first held> <first cpu> <second held> <second cpu>".
int pressesInThisProcess() {
    QTemporaryDir home;
    qputenv("LANXU_HOME", home.path().toUtf8());
    RVDatabaseManager::openUserDatabaseForUid(kUid);
    RVSignedInUser::setUid(kUid);
    DeviceSources::setKind(DeviceSourceKind::Real);
    int status = 1;
    {
        ChatOnScreen chat(kPeer);
        QTest::mouseClick(chat.screen->container()->messageInputView()->audioBtn(), Qt::LeftButton);
        auto* panel = qobject_cast<RVVoiceRecorderView*>(chat.screen->container()->voiceRecordViewIfMade());
        if (!panel || !FirstPaint([panel] { return panel; }).wait()) {
            std::fprintf(stderr, "the voice panel never showed\n");
        } else {
            look(kLookMs);
            const auto first = pressOnce(panel);
            const auto second = first ? pressOnce(panel) : std::nullopt;
            if (second) {
                std::printf("presses %.3f %.3f %.3f %.3f\n", first->heldMs, first->cpuMs, second->heldMs,
                            second->cpuMs);
                std::fflush(stdout);
                status = 0;
            }
        }
    }
    RVDatabaseManager::closeUserTableDatabase();
    return status;
}

std::optional<std::pair<Press, Press>> pressesInAChild() {
    const auto words =
        reportOfAFreshProcess({QString::fromLatin1(kChildArgument)}, 120'000,
                              [](const auto& w) { return w.size() == 5 && w[0] == "presses"; });
    if (!words) {
        return std::nullopt;
    }
    const QList<QByteArray>& w = *words;
    return std::pair{Press{w[1].toDouble(), w[2].toDouble()}, Press{w[3].toDouble(), w[4].toDouble()}};
}

std::vector<Press> g_first;
std::vector<Press> g_second;

void BM_VoiceFirstPress(benchmark::State& state) {
    QString reason;
    if (!testing_support::PrivateSoundServer::start(&reason)) {
        state.SkipWithError(qPrintable(QStringLiteral("no private sound server: ") + reason));
        return;
    }
    for (auto _ : state) {
        const auto presses = pressesInAChild();
        if (!presses || presses->first.heldMs <= 0 || presses->second.heldMs <= 0) {
            state.SkipWithError("the child's presses measured nothing");
            return;
        }
        g_first.push_back(presses->first);
        g_second.push_back(presses->second);
        state.SetIterationTime(presses->first.heldMs / 1000.0);
    }
    const auto median = [](const std::vector<Press>& presses, double Press::*figure) {
        std::vector<double> values;
        for (const Press& press : presses) {
            values.push_back(press.*figure);
        }
        return BenchSpread::of(std::move(values)).median;
    };
    state.counters["first_held_median_ms"] = median(g_first, &Press::heldMs);
    state.counters["first_cpu_median_ms"] = median(g_first, &Press::cpuMs);
    state.counters["later_held_median_ms"] = median(g_second, &Press::heldMs);
    state.counters["later_cpu_median_ms"] = median(g_second, &Press::cpuMs);
}
BENCHMARK(BM_VoiceFirstPress)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kRounds);

void printPresses() {
    if (g_first.empty()) {
        return;
    }
    std::printf("the hold-to-talk button, %zu fresh processes: low / median / high\n", g_first.size());
    for (const auto& [name, presses] :
         {std::pair{"first press", &g_first}, std::pair{"second press", &g_second}}) {
        std::vector<double> held;
        std::vector<double> cpu;
        for (const Press& press : *presses) {
            held.push_back(press.heldMs);
            cpu.push_back(press.cpuMs);
        }
        const BenchSpread h = BenchSpread::of(held);
        const BenchSpread c = BenchSpread::of(cpu);
        std::printf(
            "  %-12s held %.1f / %.1f / %.1f ms, window's thread %.1f / %.1f / %.1f ms of processor\n", name,
            h.low, h.median, h.high, c.low, c.median, c.high);
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kChildArgument) == 0) {
            return runWidgetProgram(argc, argv, [] { return pressesInThisProcess(); });
        }
    }
    return runWidgetBenchmarks(argc, argv, printPresses);
}
