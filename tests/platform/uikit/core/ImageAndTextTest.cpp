#include "AttributedLabel.h"
#include "AttributedString.h"
#include "ImageUtilities.h"
#include "SystemFont.h"
#include "TestSupport.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace image_utilities;

// Left half red, right half blue.
QImage twoHalves(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// The families whose glyphs draw the text in the default font (the test program installs the
// system font as the client's main does).
QStringList familiesDrawing(const QString& text) {
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families << run.rawFont().familyName().toLower(); // as the font names it
    }
    return families;
}

// Han characters take their simplified-Chinese forms (the Japanese face, Fontconfig's fallback
// for a Latin family, draws some of them differently), and Latin in the same line needs no
// second face.
TEST(SystemFontTest, HanAndLatinTextAreDrawnFromTheSimplifiedChineseFace) {
    if (!QFontDatabase::hasFamily(QString::fromLatin1(system_font::kFamily))) {
        GTEST_SKIP() << system_font::kFamily << " is not installed";
    }
    const QStringList expected{QString::fromLatin1(system_font::kFamily).toLower()};
    EXPECT_EQ(familiesDrawing(QStringLiteral("消息设置")), expected);
    EXPECT_EQ(familiesDrawing(QStringLiteral("澜序通 Lanxu 2026")), expected);

    // An alias of the family (as the brand fonts are) draws with the system font's own engine.
    QFont::insertSubstitution(QStringLiteral("Test-Brand-Regular"),
                              QString::fromLatin1(system_font::kFamily));
    QFont alias(QStringLiteral("Test-Brand-Regular"));
    alias.setPixelSize(15);
    QFont system;
    system.setPixelSize(15);
    EXPECT_EQ(QRawFont::fromFont(alias), QRawFont::fromFont(system));
    QFont::removeSubstitutions(QStringLiteral("Test-Brand-Regular"));
}

TEST(ImageUtilitiesTest, SolidResizedAndCroppedImages) {
    const QImage solid = imageWithColor(QColor(0xF6, 0xF6, 0xF6), QSize(4, 3));
    EXPECT_EQ(solid.size(), QSize(4, 3));
    EXPECT_EQ(solid.pixelColor(3, 2), QColor(0xF6, 0xF6, 0xF6));
    EXPECT_EQ(imageWithColor(Qt::red, QSize(0, 0)).size(), QSize(1, 1)) << "never an empty image";

    const QImage wide = twoHalves(200, 100);
    const QImage filled = resized(wide, QSize(100, 100), ResizeMode::AspectFill);
    EXPECT_EQ(filled.size(), QSize(100, 100));
    EXPECT_EQ(filled.pixelColor(2, 50), QColor(Qt::red)) << "the sides are cut, the centre kept";
    EXPECT_EQ(filled.pixelColor(97, 50), QColor(Qt::blue));
    const QImage fitted = resized(wide, QSize(100, 100), ResizeMode::AspectFit);
    EXPECT_EQ(fitted.pixelColor(50, 5).alpha(), 0) << "bands above and below are clear";
    EXPECT_EQ(fitted.pixelColor(10, 50), QColor(Qt::red));
    EXPECT_EQ(resized(wide, QSize(50, 80)).size(), QSize(50, 80));
    EXPECT_TRUE(resized(QImage(), QSize(10, 10)).isNull());

    const QImage cut = cropped(wide, QRect(150, -20, 100, 50));
    EXPECT_EQ(cut.size(), QSize(50, 30)) << "clipped to the image";
    EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_TRUE(cropped(wide, QRect(300, 0, 10, 10)).isNull());
    const QImage square = centerSquare(wide);
    EXPECT_EQ(square.size(), QSize(100, 100));
    EXPECT_EQ(square.pixelColor(49, 50), QColor(Qt::red));
    EXPECT_EQ(square.pixelColor(50, 50), QColor(Qt::blue));
}

TEST(ImageUtilitiesTest, NinePatchKeepsItsCornersAndStretchesOnlyTheMiddle) {
    // 30 x 30: a 10-pixel red frame around a blue centre, green in the top-left corner.
    QImage patch(30, 30, QImage::Format_ARGB32);
    patch.fill(Qt::red);
    QPainter painter(&patch);
    painter.fillRect(10, 10, 10, 10, Qt::blue);
    painter.fillRect(0, 0, 10, 10, Qt::green);
    painter.end();
    const UIEdgeInsets caps{10, 10, 10, 10};

    const QImage big = stretched(patch, QSize(120, 60), caps);
    EXPECT_EQ(big.pixelColor(9, 9), QColor(Qt::green)) << "the corner is drawn as it is";
    EXPECT_EQ(big.pixelColor(10, 10), QColor(Qt::blue));
    EXPECT_EQ(big.pixelColor(109, 49), QColor(Qt::blue)) << "the middle fills all but the caps";
    EXPECT_EQ(big.pixelColor(110, 30), QColor(Qt::red));
    EXPECT_EQ(big.pixelColor(60, 55), QColor(Qt::red));

    // Caps that cover the whole picture (a capsule): the pixels where they meet stretch.
    const QImage capsule = stretched(patch, QSize(90, 30), UIEdgeInsets{15, 15, 15, 15});
    EXPECT_EQ(capsule.pixelColor(45, 15), QColor(Qt::blue)) << "the middle is filled, not left empty";
    EXPECT_EQ(capsule.pixelColor(45, 2), QColor(Qt::red));

    const QImage small = stretched(patch, QSize(10, 10), caps);
    EXPECT_EQ(small.pixelColor(2, 2), QColor(Qt::green)) << "caps larger than the target shrink";
    EXPECT_EQ(small.pixelColor(8, 8), QColor(Qt::red));
}

// How far two pixels lie apart in their farthest channel.
int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

TEST(ImageUtilitiesTest, ANinePatchDrawnInPartsPaintsWhatTheWholeDoesWithinEachPart) {
    // A gradient everywhere, so a part scaled from the wrong share of the source shows.
    QImage patch(30, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            patch.setPixelColor(x, y, QColor(x * 8, y * 8, 120));
        }
    }
    const UIEdgeInsets caps{10, 10, 10, 10};
    const QSize size(90, 3000);
    const QImage whole = stretched(patch, size, caps);
    const QRect parts[] = {
        {0, 0, 90, 40},     // the top caps and a little middle
        {0, 1480, 90, 40},  // the middle of a tall bubble
        {20, 2000, 30, 7},  // a sliver of the middle band alone
        {0, 2975, 90, 25},  // the bottom caps
        {85, 10, 20, 2990}, // a column over the right edge, past the target
    };
    for (const QRect& part : parts) {
        QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        drawNinePatch(&painter, QRectF(QPointF(0, 0), QSizeF(size)), patch, caps, part);
        painter.end();
        // Within a part, the same to one level of rounding; outside it, nothing.
        int wrong = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb expected = part.contains(x, y) ? whole.pixel(x, y) : qRgba(0, 0, 0, 0);
                if (channelDistance(drawn.pixel(x, y), expected) > 1 && wrong++ == 0) {
                    first = QPoint(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "in the part at " << part.x() << "," << part.y() << " of " << part.width()
                            << "x" << part.height() << ", first at " << first.x() << "," << first.y();
    }
}

TEST(ImageUtilitiesTest, ATallNinePatchShowsTheSameGradientAsOneScaledDrawWithoutSeams) {
    // A gradient down the middle, stretched far: a band scaled from the wrong rows of the source
    // shows as a step against the same middle drawn by Qt in one piece.
    QImage patch(30, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            patch.setPixelColor(x, y, QColor(x * 8, y * 8, 255 - y * 8));
        }
    }
    const UIEdgeInsets caps{10, 10, 10, 10};
    const QSize size(90, 3000);
    for (const double scale : {1.0, 2.0}) {
        const QSize pixels = (QSizeF(size) * scale).toSize();
        QImage banded(pixels, QImage::Format_ARGB32_Premultiplied);
        banded.setDevicePixelRatio(scale);
        banded.fill(Qt::transparent);
        QImage single = banded;
        QPainter painter(&banded);
        drawNinePatch(&painter, QRectF(QPointF(0, 0), QSizeF(size)), patch, caps, QRect(QPoint(0, 0), size));
        painter.end();
        painter.begin(&single);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(10, 10, 70, 2980), patch, QRectF(10, 10, 10, 10));
        painter.end();
        int worst = 0;
        int worstRow = -1;
        const int column = pixels.width() / 2;
        for (int y = int(12 * scale); y < pixels.height() - int(12 * scale); ++y) {
            const int distance = channelDistance(banded.pixel(column, y), single.pixel(column, y));
            if (distance > worst) {
                worst = distance;
                worstRow = y;
            }
        }
        EXPECT_LE(worst, 4) << "at scale " << scale << ", device row " << worstRow;
    }
}

QFont pixelFont(int size, bool bold = false) {
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

TEST(AttributedStringTest, RunsKeepTheirFontsColoursAndAStrikeOfTheirOwn) {
    const QColor gray(0xBD, 0xBD, 0xBD);
    const QColor black(0x1C, 0x19, 0x19);
    const AttributedString price = AttributedStringBuilder()
                                       .append(QStringLiteral("¥"))
                                       .font(pixelFont(13))
                                       .color(black)
                                       .append(QStringLiteral("99.9"))
                                       .font(pixelFont(20))
                                       .append(QStringLiteral("¥128"))
                                       .font(pixelFont(14))
                                       .color(gray)
                                       .strikethrough(Qt::red, 2)
                                       .build();
    ASSERT_EQ(price.runs().size(), 3);
    EXPECT_EQ(price.string(), "¥99.9¥128");
    EXPECT_FALSE(price.runs()[1].color.has_value()) << "unset: the label's base colour";
    EXPECT_EQ(price.runs()[1].font->pixelSize(), 20);

    AttributedLabel label;
    label.setFont(pixelFont(12));
    label.setAttributedText(price);
    label.resize(label.sizeHint());
    const QImage shot = label.grab().toImage();
    testing_support::saveScreenshot(&label, QStringLiteral("kit-core-attributed-price"));
    // The strike is red and 2 pixels thick across the last run only.
    const AttributedString::Base base{pixelFont(12), Qt::black, Qt::AlignLeft, 1};
    const double struckFrom = AttributedStringBuilder()
                                  .append(QStringLiteral("¥"))
                                  .font(pixelFont(13))
                                  .append(QStringLiteral("99.9"))
                                  .font(pixelFont(20))
                                  .build()
                                  .boundingSize(0, base)
                                  .width();
    int redRows = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const QColor c = shot.pixelColor(shot.width() - 3, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
            ++redRows;
        }
        const QColor before = shot.pixelColor(int(struckFrom) - 4, y);
        EXPECT_FALSE(before.red() > 200 && before.green() < 80) << "no strike over the price at row " << y;
    }
    EXPECT_GE(redRows, 2);
    EXPECT_LE(redRows, 3);
}

TEST(AttributedStringTest, ALabelLowerThanItsLineShowsTheGlyphsWhole) {
    // A bonus figure as the earnings rows show it: a small caption before a larger amount, in a
    // label lower than the line box of the larger font.
    QFont caption(QStringLiteral("Noto Sans CJK SC"));
    caption.setPixelSize(12);
    QFont amount(QStringLiteral("Noto Sans CJK SC"));
    amount.setPixelSize(16);
    const AttributedString bonus = AttributedStringBuilder()
                                       .append(QStringLiteral("奖金:"))
                                       .font(caption)
                                       .append(QStringLiteral("¥3.5"))
                                       .font(amount)
                                       .build();
    // The rows of the caption that hold ink, from the top of the ink.
    const auto inkRows = [&](int height) {
        AttributedLabel label;
        label.setFont(amount);
        label.setAttributedText(bonus);
        label.resize(label.sizeHint().width(), height);
        QImage shot(label.size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        label.render(&shot);
        const int captionWidth = QFontMetrics(caption).horizontalAdvance(QStringLiteral("奖金"));
        QList<int> rows;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < captionWidth; ++x) {
                if (qGray(shot.pixel(x, y)) < 128) {
                    rows << y;
                    break;
                }
            }
        }
        const int first = rows.value(0);
        for (int& row : rows) {
            row -= first;
        }
        return rows;
    };
    const int lineHeight = int(bonus.boundingSize(0, {amount, Qt::black, Qt::AlignLeft, 1}).height());
    ASSERT_GT(lineHeight, 19);
    EXPECT_EQ(inkRows(19), inkRows(lineHeight + 10));
}

TEST(AttributedStringTest, LineSpacingAddsBetweenLinesAndMeasureMatchesTheLabel) {
    const AttributedString plain =
        AttributedStringBuilder().append(QStringLiteral("第一行文字很长需要换行显示多次")).build();
    const AttributedString spaced = AttributedStringBuilder()
                                        .append(QStringLiteral("第一行文字很长需要换行显示多次"))
                                        .lineSpacing(6)
                                        .build();
    const AttributedString::Base base{pixelFont(16), Qt::black, Qt::AlignLeft, 0};
    const QSizeF one = plain.boundingSize(0, base);
    const QSizeF wrapped = plain.boundingSize(100, base);
    const int lines = int(std::lround(wrapped.height() / one.height()));
    ASSERT_GE(lines, 3);
    EXPECT_DOUBLE_EQ(spaced.boundingSize(100, base).height(), wrapped.height() + 6 * (lines - 1));

    AttributedLabel label;
    label.setFont(pixelFont(16));
    label.setNumberOfLines(2);
    label.setAttributedText(spaced);
    EXPECT_EQ(label.heightForWidth(100), int(std::ceil(2 * one.height() + 6))) << "cut after the second line";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), spaced.string());
}

} // namespace

// A label's measure is kept per width, and every change that moves its text measures it anew.
TEST(AttributedStringTest, ALabelsMeasureFollowsItsTextFontAndLines) {
    AttributedLabel label;
    label.setText(QStringLiteral("短"));
    const QSize one = label.sizeHint();
    EXPECT_EQ(label.sizeHint(), one);

    label.setText(QStringLiteral("短短短短"));
    const QSize four = label.sizeHint();
    EXPECT_GT(four.width(), one.width() * 3);

    QFont larger = label.font();
    larger.setPixelSize(40);
    label.setFont(larger);
    EXPECT_GT(label.sizeHint().height(), four.height());

    const int oneLine = label.heightForWidth(60);
    label.setNumberOfLines(0);
    EXPECT_GT(label.heightForWidth(60), oneLine) << "four glyphs of 40 px wrap within 60 px";
}
