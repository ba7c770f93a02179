// Resident memory of the process: at the chat's first painted frame, after flinging back 2,000
// messages of every kind, and after opening 200 pictures one after another in the media browser
// (each page shown until its picture has loaded), each as a ratio to the first frame. Two
// rounds of fling and pictures show where it settles once the display caches are full and their
// bounds apply. After the pictures it also prints the size once the allocator has handed back
// the pages it keeps from freed buffers (what is still in use). Not a timing: one run prints
// every round and the low / median / high of the ratios after the pictures.
#include "BenchSpread.h"
#include "ChatOnScreen.h"
#include "MemoryRelease.h"
#include "MixedHistory.h"

#include "RVDatabaseManager.h"
#include "RVFileManagerHelper.h"
#include "RVMessageDBHelper.h"
#include "WQAsset.h"
#include "WQBrowserContainerController.h"
#include "WQPreviewController.h"
#include "WidgetBenchMain.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

constexpr qint64 kPeer = 90001;
constexpr int kHistory = 2'500;
constexpr int kFlingRows = 2'000;
constexpr double kStep = 96; // points a frame, as the fling bench
constexpr int kPictures = 200;
constexpr int kRounds = 2;

// VmRSS of this process in MiB; 0 when /proc cannot tell.
double residentMiB() {
    return double(memory_release::residentKiB()) / 1024.0;
}

// Opens the browser on the history's picture messages and pages through them, each page until
// its picture has loaded; then closes it. False when a picture did not load.
bool openPictures(ChatOnScreen& chat, const RVMessageList& pictures) {
    QList<WQBrowserAssetSource> sources;
    for (const auto& message : pictures) {
        sources.append({message, nullptr, {}});
    }
    auto* browser = new WQBrowserContainerController();
    browser->setFromType(0);
    browser->setChatType(1);
    browser->setChatId(kPeer);
    browser->setAssets(sources, 0);
    chat.stack->pushViewController(browser, false);
    QCoreApplication::processEvents();
    bool loaded = true;
    for (qint64 i = 0; i < browser->assetsDataSource().numberOfAssets() && loaded; ++i) {
        const WQAssetPtr asset = browser->assetsDataSource().assetAtIndex(i);
        browser->setCurrentlyDisplayedViewController(browser->previewControllerForAsset(asset), false);
        QDeadlineTimer deadline(10'000);
        while (!asset->hasUnderlyingAsset() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        QCoreApplication::processEvents();
        loaded = asset->hasUnderlyingAsset();
    }
    QPointer<WQBrowserContainerController> closed(browser);
    chat.stack->popViewController(false);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One more turn, as the app's loop would take: what the browser left for after its end.
    QCoreApplication::processEvents();
    if (closed) {
        std::fprintf(stderr, "the closed browser is still alive\n");
    }
    return loaded;
}

struct Figures {
    double firstFrame = 0;
    std::vector<double> afterFling;
    std::vector<double> afterPictures;
    std::vector<double> afterPicturesTrimmed;
};
Figures g_figures;

void BM_MemoryAfterFlingAndPictures(benchmark::State& state) {
    QTemporaryDir home;
    qputenv("LANXU_HOME", home.path().toUtf8());
    RVDatabaseManager::openUserDatabaseForUid(10001);
    const QStringList pictureFiles = mixed_history::savePictures(kPictures);
    mixed_history::store(kPeer, kHistory, mixed_history::Kinds::Mixed, pictureFiles);
    RVMessageList pictures;
    for (int i = 1; pictures.size() < size_t(kPictures); ++i) {
        auto message = mixed_history::row(kPeer, i, mixed_history::Kinds::Mixed, pictureFiles);
        if (message->msgType == 3) {
            message->filename = pictureFiles.at(int(pictures.size()));
            message->setFilepath(
                RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(message->filename));
            pictures.push_back(message);
        }
    }
    for (auto _ : state) {
        ChatOnScreen chat(kPeer);
        g_figures.firstFrame = residentMiB();
        if (g_figures.firstFrame <= 0) {
            state.SkipWithError("the process's resident memory cannot be read");
            return;
        }
        for (int round = 0; round < kRounds; ++round) {
            if (chat.flingBack(kFlingRows, kStep).empty()) {
                state.SkipWithError("the history stopped coming");
                return;
            }
            g_figures.afterFling.push_back(residentMiB());
            if (!openPictures(chat, pictures)) {
                state.SkipWithError("a picture did not load");
                return;
            }
            g_figures.afterPictures.push_back(residentMiB());
            // What is still in use, without the pages the allocator keeps after the pictures'
            // buffers were freed (glibc returns them only from the top of a heap).
            malloc_trim(0);
            g_figures.afterPicturesTrimmed.push_back(residentMiB());
            // Back to the newest message for the next round's fling.
            chat.screen->messageTableView()->setContentOffset(
                QPointF(0, chat.screen->messageTableView()->contentSize().height()));
            QCoreApplication::processEvents();
        }
        state.counters["first_frame_MiB"] = g_figures.firstFrame;
        state.counters["after_MiB"] = g_figures.afterPictures.back();
    }
    RVDatabaseManager::closeUserTableDatabase();
}
BENCHMARK(BM_MemoryAfterFlingAndPictures)->Unit(benchmark::kMillisecond)->Iterations(1);

void printFigures() {
    const Figures& f = g_figures;
    if (f.afterPictures.empty() || f.firstFrame <= 0) {
        return;
    }
    std::printf("resident memory against the chat's first frame (%.1f MiB), %zu rounds:\n", f.firstFrame,
                f.afterPictures.size());
    std::vector<double> ratios;
    for (size_t i = 0; i < f.afterPictures.size(); ++i) {
        std::printf("  round %zu: after the fling %.1f MiB (%.2f), after %d pictures %.1f MiB (%.2f), "
                    "allocator trimmed %.1f MiB (%.2f)\n",
                    i + 1, f.afterFling[i], f.afterFling[i] / f.firstFrame, kPictures, f.afterPictures[i],
                    f.afterPictures[i] / f.firstFrame, f.afterPicturesTrimmed[i],
                    f.afterPicturesTrimmed[i] / f.firstFrame);
        ratios.push_back(f.afterPictures[i] / f.firstFrame);
    }
    const BenchSpread r = BenchSpread::of(ratios);
    std::printf("  ratio after pictures / first frame, low / median / high: %.2f / %.2f / %.2f\n", r.low,
                r.median, r.high);
}

} // namespace

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, printFigures);
}
