#include "ImageAssets.h"
#include "Dispatch.h"
#include "GlyphOutline.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(ImageAssets, GlyphEntriesPicturesAndSequencesResolve) {
    struct Row {
        QString name;
        QSize points;
    };
    const Row rows[] = {
        {"btn_tabbar_home_selected", {24, 24}}, // glyph
        {"icon_common_logo", {80, 80}},         // drawn picture
        {"icon_loading_progress_1", {37, 37}},  // first of a sequence
        {"icon_loading_progress_17", {37, 37}}, // last of a sequence
    };
    for (const auto& row : rows) {
        const QImage image = ImageAssets::image(row.name);
        ASSERT_FALSE(image.isNull()) << qPrintable(row.name);
        EXPECT_EQ(image.deviceIndependentSize().toSize(), row.points) << qPrintable(row.name);
        // Something was drawn: not every pixel is transparent.
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                painted = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(painted) << qPrintable(row.name);
    }
    EXPECT_NE(ImageAssets::image("icon_loading_progress_1"), ImageAssets::image("icon_loading_progress_2"));
}

// Glyph icons are filled from one outline scaled to their size; they must look as the ligature
// drawn as text at that size does: the same pixels within antialiasing, not shifted or resized.
TEST(ImageAssets, AGlyphIconMatchesItsLigatureDrawnAsText) {
    struct Row {
        const char* name;
        const char* glyph;
        QSizeF points;
        int glyphSize;
    };
    const Row rows[] = {
        {"btn_tabbar_home_selected", "redeem", {24, 24}, 24},
        {"icon_photoPicker_icloud@2x.png", "cloud_download", {22, 22}, 16},
        {"icon_photo_picker_original_normal", "radio_button_unchecked", {16, 16}, 16},
    };
    for (const auto& row : rows) {
        const QImage icon = ImageAssets::image(QString::fromLatin1(row.name))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(icon.isNull()) << row.name;
        QImage text(icon.size(), QImage::Format_ARGB32_Premultiplied);
        text.fill(Qt::transparent);
        text.setDevicePixelRatio(ImageAssets::kPixelRatio);
        {
            QPainter painter(&text);
            painter.setRenderHint(QPainter::Antialiasing);
            QFont font(QStringLiteral("Material Icons"));
            font.setPixelSize(row.glyphSize);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QRectF(QPointF(0, 0), row.points), Qt::AlignCenter,
                             QString::fromLatin1(row.glyph));
        }
        long difference = 0;
        long covered = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                difference += std::abs(qAlpha(icon.pixel(x, y)) - qAlpha(text.pixel(x, y)));
                covered += qAlpha(text.pixel(x, y));
            }
        }
        ASSERT_GT(covered, 0) << row.name;
        // Hinting and antialiasing differ a little at the edges; a shift by a pixel is far more.
        EXPECT_LT(double(difference) / double(covered), 0.12) << row.name;
    }
}

TEST(ImageAssets, UnknownAndUnsafeNamesAreNullAndRemembered) {
    ImageAssets::resetMissingNames();
    EXPECT_TRUE(ImageAssets::image("icon_does_not_exist").isNull());
    EXPECT_TRUE(ImageAssets::image("icon_loading_progress_18").isNull()); // outside the sequence
    EXPECT_TRUE(ImageAssets::image("../icons").isNull());
    EXPECT_EQ(ImageAssets::missingNames(),
              QStringList({"../icons", "icon_does_not_exist", "icon_loading_progress_18"}));
    ImageAssets::resetMissingNames();
}

// A prefetched picture is served from the cache (here after its file is gone); names that are
// not found pass without being remembered as missing.
TEST(ImageAssets, PrefetchedPicturesAreCachedAndUnknownNamesPassQuietly) {
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("images")));
    const QString svg = root.filePath(QStringLiteral("images/probe.svg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="12">)"
               R"(<rect width="20" height="12" fill="#f00"/></svg>)");
    file.close();
    const QString previousRoot = ImageAssets::root();
    ImageAssets::setRoot(root.path());

    ImageAssets::prefetch(
        {QStringLiteral("probe"), QStringLiteral("no_such_picture"), QStringLiteral("../probe")});
    ASSERT_TRUE(QFile::remove(svg));
    const QImage probe = ImageAssets::image(QStringLiteral("probe"));
    EXPECT_EQ(probe.deviceIndependentSize().toSize(), QSize(20, 12));
    EXPECT_EQ(QColor(probe.pixel(4, 4)), QColor(Qt::red));
    EXPECT_TRUE(ImageAssets::missingNames().isEmpty());
    ImageAssets::setRoot(previousRoot);
}

// Threads asking for the same pictures at once get the same images: each is drawn once, by the
// first to ask, while the others wait for it.
TEST(ImageAssets, PicturesAskedForAtOnceAreDrawnOnce) {
    ImageAssets::setRoot(ImageAssets::root()); // nothing cached
    const quint64 drawnBefore = ImageAssets::drawnCount();
    const QStringList names{"btn_tabbar_home_selected", "icon_common_logo", "icon_loading_progress_3",
                            "btn_tabbar_my_normal"};
    constexpr int kThreads = 4;
    std::vector<QList<qint64>> keys(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&names, &keys, t] {
            for (const QString& name : names) {
                keys[t].append(ImageAssets::image(name).cacheKey());
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(keys[t], keys[0]);
    }
    EXPECT_FALSE(keys[0].contains(0)) << "every picture was drawn";
    EXPECT_EQ(ImageAssets::drawnCount() - drawnBefore, quint64(names.size())) << "each once";
}

// Each name asked for while the first frame is awaited is noted once, in the order first asked.
TEST(ImageAssets, NotesTheNamesAskedForUntilTheFirstFrame) {
    dispatch::holdUntilFirstFrame();
    ImageAssets::noteNamesBeforeFirstFrame();
    for (const char* name : {"btn_tabbar_home_selected", "icon_common_logo", "btn_tabbar_home_selected",
                             "icon_does_not_exist"}) {
        (void)ImageAssets::image(QString::fromLatin1(name));
    }
    dispatch::openFirstFrameGate();
    (void)ImageAssets::image(QStringLiteral("icon_loading_progress_1"));
    EXPECT_EQ(ImageAssets::takeNotedNames(),
              QStringList({"btn_tabbar_home_selected", "icon_common_logo", "icon_does_not_exist"}));
    EXPECT_TRUE(ImageAssets::takeNotedNames().isEmpty());
    ImageAssets::resetMissingNames();
}

// Every image name written literally in the client's code has a picture or a table entry.
TEST(ImageAssets, EveryNameTheCodeAsksForExists) {
    static const QRegularExpression call(QStringLiteral(
        R"((?:imageNamed|ImageAssets::(?:image|pixmap))\(\s*(?:QStringLiteral\(\s*)?"([^"]+)\")"));
    QSet<QString> missing;
    int found = 0;
    QDirIterator it(QStringLiteral(LANXU_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++found;
            if (!ImageAssets::contains(name)) {
                missing.insert(name + " (" + it.fileName() + ")");
            }
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << qPrintable(QStringList(missing.begin(), missing.end()).join(", "));
}

// Every glyph of the table has its outline kept, as this machine's icon font shapes it now: a
// glyph added without scripts/generate-glyph-outlines, or a changed font, fails here.
TEST(GlyphOutlines, TheKeptOutlinesAreTheIconFontsOwn) {
    QFile table(QStringLiteral(":/lanxu/icons.json"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QRawFont font = GlyphOutline::loadIconFont();
    ASSERT_TRUE(font.isValid());
    QSet<QString> glyphs;
    for (const QJsonValue& entry : QJsonDocument::fromJson(table.readAll()).object()) {
        glyphs.insert(entry.toObject().value(QStringLiteral("glyph")).toString());
    }
    glyphs.remove(QString());
    ASSERT_FALSE(glyphs.isEmpty());
    for (const QString& glyph : glyphs) {
        QFile kept(QStringLiteral(":/lanxu/outlines/%1.txt").arg(glyph));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << qPrintable(glyph);
        const QByteArray text = kept.readAll();
        EXPECT_EQ(text, GlyphOutline::shape(glyph, font).toText()) << qPrintable(glyph);
        const auto read = GlyphOutline::fromText(text);
        ASSERT_TRUE(read.has_value()) << qPrintable(glyph);
        EXPECT_EQ(read->toText(), text) << qPrintable(glyph);
    }
}

TEST(GlyphOutlines, ATextThatIsNoOutlineIsRefused) {
    const char* const texts[] = {
        "",
        "48 96 96 0 winding\nM 1 2\n",           // another size
        "96 96 96 0 evenodd\nM 1 2\n",           // no such fill
        "96 96 96 winding\nM 1 2\n",             // a metric missing
        "96 nan 96 0 winding\nM 1 2\n",          // not finite
        "96 96 96 0 winding\nM 1\n",             // a coordinate missing
        "96 96 96 0 winding\nL 1 2 3\n",         // one too many
        "96 96 96 0 winding\nQ 1 2 3 4\n",       // no such element
        "96 96 96 0 winding\nC 1 2 3 4 5 six\n", // not a number
    };
    for (const char* text : texts) {
        EXPECT_FALSE(GlyphOutline::fromText(text).has_value()) << text;
    }
    const auto square =
        GlyphOutline::fromText("96 10.5 8 -1.25 winding\nM 0 0\nL 4 0\nC 4 1 4 3 4 4\nL 0 4\n");
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->width, 10.5);
    EXPECT_EQ(square->descent, -1.25);
    EXPECT_EQ(square->path.fillRule(), Qt::WindingFill);
    EXPECT_EQ(square->path.boundingRect(), QRectF(0, 0, 4, 4));
}
