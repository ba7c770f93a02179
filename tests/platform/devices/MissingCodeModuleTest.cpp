// The camera's code reading on a machine where the code module cannot be opened. This program
// does not link zxing-cpp, and loads a zxing-cpp that has none of its calls before anything asks
// for the module: the module then fails to open as it would beside an unfit zxing-cpp. The
// loader keeps that answer for the whole process.
#include "CaptureMetadataOutput.h"
#include "ProgramModule.h"

#include "TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

namespace T = CaptureMetadataObjectType;

// A QR code of "lanxu", one character a module, read by zxing-cpp where the module opens.
QImage lanxuQrCode() {
    const char* const rows[] = {
        "#######..#.##.#######", "#.....#.##.#..#.....#", "#.###.#.##..#.#.###.#", "#.###.#..#.#..#.###.#",
        "#.###.#.#...#.#.###.#", "#.....#.#..##.#.....#", "#######.#.#.#.#######", "........#####........",
        "##.#..##.##...###.##.", "#...#..##.....#..#.##", "...##.###...##...##.#", "#.#..#.#####.....#.##",
        "##.##.#..##.#.#.#..#.", "........##.#...##.#.#", "#######.#....#.#.#.#.", "#.....#....###.##....",
        "#.###.#..###..####..#", "#.###.#.#..#...#..###", "#.###.#..##.#...#.#.#", "#.....#.###..##.#....",
        "#######.#..##..##..#.",
    };
    constexpr int kScale = 8;
    constexpr int kQuiet = 4;
    constexpr int kModules = 21;
    QImage image((kModules + 2 * kQuiet) * kScale, (kModules + 2 * kQuiet) * kScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            if (rows[y][x] == '#') {
                painter.fillRect((x + kQuiet) * kScale, (y + kQuiet) * kScale, kScale, kScale, Qt::black);
            }
        }
    }
    return image;
}

TEST(MissingCodeModule, NoCodeIsFoundTheTypesAreStillOfferedAndTheReasonIsLoggedOnce) {
    testing_support::CapturedLog log;
    ASSERT_NE(dlopen(UNFIT_ZXING, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();

    const QImage code = lanxuQrCode();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_TRUE(CaptureMetadataOutput::readCodes(code, QRectF(0, 0, 1, 1), {T::kQRCode}).isEmpty());
    }
    QString error;
    EXPECT_EQ(program_module::entry(QStringLiteral("lanxu_zxing"), &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("ZXing"))) << error.toStdString();
    // The list of types needs no module.
    EXPECT_TRUE(CaptureMetadataOutput::supportedTypes().contains(T::kQRCode));

    int moduleLines = 0;
    for (const QString& line : log.lines()) {
        moduleLines += line.contains(QLatin1String("lanxu_zxing")) ? 1 : 0;
    }
    EXPECT_EQ(moduleLines, 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
