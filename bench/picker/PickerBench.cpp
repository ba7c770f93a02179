// The picker over a library of 10,000 pictures: listing the user library into items (as the
// picker's first load does), and producing the first screen of thumbnails from a cold cache.
#include "CheckedBenchmarks.h"
#include "DeviceSources.h"
#include "PhotoImageManager.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerManager.h"
#include "SystemFont.h"
#include "ThumbnailCache.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kExtraPictures = 10000;
// What the first screen may take before the run counts as having measured nothing.
constexpr int kFirstScreenLimitMs = 30000;
// The grid opens at its bottom: 4 columns of 90.5 points in about 680 points of height.
constexpr int kFirstScreen = 4 * 8;

QTemporaryDir& libraryFolder() {
    static QTemporaryDir folder;
    static const bool written = [] {
        photo_fixture::Options options;
        options.extraPictures = kExtraPictures;
        photo_fixture::write(folder.path(), options);
        return true;
    }();
    (void)written;
    return folder;
}

RVPhotoPickerManager::PhotoList listUserLibrary(RVPhotoPickerManager& manager) {
    RVAlbumItemPtr userLibrary;
    manager.getAllPhotoAlbums([&](const RVAlbumItemPtr& album) { userLibrary = album; }, {}, true);
    RVPhotoPickerManager::PhotoList list;
    manager.getPhotoListWithAlbum(userLibrary, [&](const RVPhotoPickerManager::PhotoList& l) { list = l; });
    return list;
}

void BM_ListLibrary(benchmark::State& state) {
    PhotoLibrary::shared().setRoot(libraryFolder().path());
    qsizetype listed = 0;
    for (auto _ : state) {
        PhotoLibrary::shared().reload(); // the manifest read again each time
        RVPhotoPickerManager manager;
        manager.setConfiguration(std::make_shared<RVPhotoPickerConfig>());
        const auto list = listUserLibrary(manager);
        listed = list.all.size();
        benchmark::DoNotOptimize(listed);
    }
    if (listed < kExtraPictures) {
        state.SkipWithError(qPrintable(QStringLiteral("listed %1 pictures, not the library's").arg(listed)));
    }
    state.counters["assets"] = double(listed);
}
BENCHMARK(BM_ListLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstScreenOfThumbnails(benchmark::State& state) {
    PhotoLibrary::shared().setRoot(libraryFolder().path());
    RVPhotoPickerManager manager;
    manager.setConfiguration(std::make_shared<RVPhotoPickerConfig>());
    const auto list = listUserLibrary(manager);
    if (list.all.size() < kFirstScreen) {
        state.SkipWithError("the library lists no first screen of pictures");
        return;
    }
    const auto screen = list.all.mid(list.all.size() - kFirstScreen);
    for (auto _ : state) {
        ThumbnailCache::shared().clear();
        int finals = 0;
        for (const RVPhotoItemPtr& item : screen) {
            item->rowCount = 4;
            const QSize target = item->requestSize().toSize();
            // As the grid cell asks: a degraded picture first, then the final one.
            PhotoImageManager::shared().requestImage(
                *item->asset, target, {},
                [&finals](const QImage&, const PhotoRequestInfo& info) { finals += info.degraded ? 0 : 1; });
        }
        QElapsedTimer limit;
        limit.start();
        while (finals < kFirstScreen && limit.elapsed() < kFirstScreenLimitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (finals < kFirstScreen) {
            state.SkipWithError(
                qPrintable(QStringLiteral("%1 of %2 thumbnails came").arg(finals).arg(kFirstScreen)));
            break;
        }
    }
    state.counters["tiles"] = kFirstScreen;
}
BENCHMARK(BM_FirstScreenOfThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    system_font::install();
    // The stand-in library reads the fixture's manifest; the real one would read the user's folders.
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    return checked_benchmarks::run(&argc, argv);
}
