/*
 * A launch notes the names of the pictures asked for before its first frame and keeps them in a
 * text file, one name to a line. The next launch parses that file and draws those pictures in the
 * background, so that they are ready when asked for. The first frame gate marks where noting ends,
 * so it must be held before the first picture is asked for and opened before the later ones.
 */
#include "LaunchImages.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// names.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(LaunchImages, AKeptFileIsReadAsItsNames) {
    // The loop runs up to and including the limit, so the text holds one name too many. Parsing
    // keeps the first ones, and the last kept is numbered one below the limit.
    QByteArray many;
    for (int i = 0; i <= LaunchImages::kMostNames; ++i) {
        many += "name_" + QByteArray::number(i) + '\n';
    }
    struct Row {
        QByteArray text;
        QStringList names;
    };
    const Row rows[] = {
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\n  b  \n", {"a", "b"}},
        {"a\nb\na\n", {"a", "b"}},
        {"", {}},
        {QByteArray(17 * 1024, 'x'), {}}, // no list of names is that long
    };
    for (const Row& row : rows) {
        // Only the first 40 bytes are shown, so a failure of the 17 KiB row does not flood the
        // output.
        EXPECT_EQ(LaunchImages::parse(row.text), row.names) << row.text.left(40).constData();
    }
    const QStringList first = LaunchImages::parse(many);
    ASSERT_EQ(first.size(), LaunchImages::kMostNames);
    EXPECT_EQ(first.last(), QStringLiteral("name_%1").arg(LaunchImages::kMostNames - 1));
}

// A launch keeps the pictures it asked for before its first frame; the next draws them at once.
TEST(LaunchImages, TheNextLaunchDrawsThePicturesTheLastAskedForBeforeItsFirstFrame) {
    QTemporaryDir home;
    const QString file = home.filePath(QStringLiteral("Library/Caches/launch-images.txt"));

    dispatch::holdUntilFirstFrame();
    LaunchImages::prepareInBackground(file); // nothing kept yet
    (void)ImageAssets::image(QStringLiteral("btn_tabbar_home_selected"));
    (void)ImageAssets::image(QStringLiteral("icon_common_logo"));
    dispatch::openFirstFrameGate();
    (void)ImageAssets::image(QStringLiteral("icon_loading_progress_1")); // after the frame
    LaunchImages::keep(file);
    // The file may appear only after keep has returned, so the test waits for it before reading.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(file); }));
    EXPECT_EQ(contents(file), "btn_tabbar_home_selected\nicon_common_logo");

    // The next launch, with pictures of its own: the kept names are drawn before anyone asks.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("images")));
    const QString svg = root.filePath(QStringLiteral("images/icon_common_logo.svg"));
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)");
    picture.close();
    // The picture root is shared by the process, so the old one is remembered and put back at the
    // end.
    const QString previousRoot = ImageAssets::root();
    ImageAssets::setRoot(root.path());
    dispatch::holdUntilFirstFrame();
    LaunchImages::prepareInBackground(file);
    QThreadPool::globalInstance()->waitForDone();
    // Once the background work is done the picture is deleted from disk, so a picture returned
    // afterwards must come from what was prepared in advance.
    ASSERT_TRUE(QFile::remove(svg));
    EXPECT_FALSE(ImageAssets::image(QStringLiteral("icon_common_logo")).isNull());
    dispatch::openFirstFrameGate();
    (void)ImageAssets::takeNotedNames();
    ImageAssets::setRoot(previousRoot);
}
