// Measuring, placing and truncating text: the layout model that drawing and hit testing share.
#include "../core/KitTestHelpers.h"
#include "RichTextTestSupport.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace richtext_tests;

namespace {

// The first line's range takes in its newline: six characters of "Hello ", two ideographs and the
// line end make 9, so the second line starts at 9 with the 6 letters of "second". Lines therefore
// cover the text without gaps.
TEST(RichTextFrameTest, LinesCarryRangesOriginsAndRuns) {
    RichAttributedString text(QStringLiteral("Hello 世界\nsecond"), fixedLines(20));
    text.addAttribute(TextAttribute::kForegroundColor, QColor(Qt::red), {0, 5});
    RichTextFramesetter framesetter(text);
    const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, 300, 1000));
    ASSERT_EQ(frame->lines().size(), 2u);
    const RichTextLine& first = frame->lines()[0];
    EXPECT_EQ(first.range, (TextRange{0, 9}));
    EXPECT_EQ(frame->lines()[1].range, (TextRange{9, 6}));
    EXPECT_DOUBLE_EQ(first.top, 0);
    EXPECT_DOUBLE_EQ(first.height, 20);
    EXPECT_DOUBLE_EQ(frame->lines()[1].top, 20);
    EXPECT_NEAR(first.origin.y(), 20 - first.descent, 1e-9);
    // Runs split where attributes change. The colour ends at 5, which gives one run for "Hello"
    // and one for the space, the ideographs and the newline, even if the ideographs come from a
    // fallback font.
    ASSERT_EQ(first.runs.size(), 2u);
    EXPECT_EQ(first.runs[0].range, (TextRange{0, 5}));
    EXPECT_EQ(first.runs[0].x, 0);
    // The second run has to start where the first one ends. The 0.01 allows for rounding in the
    // widths.
    EXPECT_GT(first.runs[1].x, first.runs[0].width - 0.01);
    EXPECT_EQ(frame->usedSize().height(), 40);
}

TEST(RichTextFrameTest, InlineBoxesTakeExactlyTheirWidthAscentAndDescent) {
    RichAttributedString text(QStringLiteral("ab"), {{TextAttribute::kFont, fontOfSize(14)}});
    // The first three values are the width, the ascent and the descent that the checks below
    // expect: 40 wide, 30 above the baseline and 12 below it.
    TextAttachment box{40, 30, 12, {}};
    text.append(
        QString(kObjectReplacementCharacter),
        {{TextAttribute::kFont, fontOfSize(14)}, {TextAttribute::kAttachment, QVariant::fromValue(box)}});
    text.append(QStringLiteral("cd"), {{TextAttribute::kFont, fontOfSize(14)}});
    RichTextFramesetter framesetter(text);
    const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, 500, 500));
    ASSERT_EQ(frame->lines().size(), 1u);
    const RichTextLine& line = frame->lines()[0];
    // The box reaches further up and down than 14 point text does, so the line takes both its
    // ascent and its descent from the box.
    EXPECT_DOUBLE_EQ(line.ascent, 30);
    EXPECT_DOUBLE_EQ(line.descent, 12);
    const auto boxRun = std::find_if(line.runs.begin(), line.runs.end(),
                                     [](const RichTextRun& run) { return run.attachment().has_value(); });
    ASSERT_NE(boxRun, line.runs.end());
    // The box stands for one character of the string. It follows "ab", so it is character 2 with
    // length 1, and the text after it goes on at 3.
    EXPECT_EQ(boxRun->range, (TextRange{2, 1}));
    EXPECT_NEAR(boxRun->width, 40, 1e-6);
    // Carets have to agree with the run: the distance from the caret before the box to the one
    // after it is the width of the box.
    EXPECT_NEAR(frame->offsetForStringIndex(0, 3) - frame->offsetForStringIndex(0, 2), 40, 1e-6);

    // A row of boxes with the same attributes is as many boxes, each of its own width.
    RichAttributedString row(
        QString(3, kObjectReplacementCharacter),
        {{TextAttribute::kFont, fontOfSize(14)}, {TextAttribute::kAttachment, QVariant::fromValue(box)}});
    // Three equal characters with equal attributes could be merged into one run and measured as
    // one box. Two boxes take 80 of the 100 points and a third would reach 120, so the break after
    // the second shows that widths are counted per character.
    RichTextFramesetter rowSetter(row);
    const auto rowFrame = rowSetter.createFrame(row.fullRange(), QRectF(0, 0, 100, 500));
    ASSERT_EQ(rowFrame->lines().size(), 2u) << "a third box of 40 goes past 100 points";
    EXPECT_EQ(rowFrame->lines()[0].range, (TextRange{0, 2}));
    EXPECT_NEAR(rowFrame->lines()[0].width, 80, 1e-6);
    EXPECT_EQ(rowFrame->lines()[1].range, (TextRange{2, 1}));
    EXPECT_NEAR(rowFrame->lines()[1].width, 40, 1e-6);
}

// Checks each paragraph setting by the number of lines and the total height it gives. A row with
// -1 for its lines has a result that depends on the font's widths, so it gets looser checks.
TEST(RichTextFrameTest, ParagraphRules) {
    struct Case {
        const char* name;
        ParagraphStyle style;
        QString text;
        double width;
        int lines;
        double height;
    };
    const QFont font = fontOfSize(16);
    const double natural = QFontMetricsF(font).height();
    ParagraphStyle spaced;
    spaced.lineSpacing = 6;
    ParagraphStyle tall;
    tall.minimumLineHeight = 30;
    ParagraphStyle capped;
    capped.maximumLineHeight = 10;
    ParagraphStyle doubled;
    doubled.lineHeightMultiple = 2;
    ParagraphStyle indented;
    indented.firstLineHeadIndent = 40;
    // Spacing goes between lines only: three lines with 6 points of spacing add 12, not 18. A
    // minimum of 30 lifts two lines to 60, a maximum of 10 presses two lines down to 20, and a
    // multiple of 2 makes one line twice its natural height.
    const std::vector<Case> cases = {
        {"natural lines", {}, "one\ntwo", 300, 2, 2 * natural},
        {"line spacing between lines only", spaced, "one\ntwo\nthree", 300, 3, 3 * natural + 2 * 6},
        {"minimum line height", tall, "one\ntwo", 300, 2, 60},
        {"maximum line height", capped, "one\ntwo", 300, 2, 20},
        {"line height multiple", doubled, "one", 300, 1, 2 * natural},
        {"a word longer than the line breaks", {}, QString(40, QLatin1Char('w')), 100, -1, -1},
        {"a trailing newline adds no line", {}, "one\n", 300, 1, natural},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString string = c.text;
        string.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        RichAttributedString text(string, {{TextAttribute::kFont, font},
                                           {TextAttribute::kParagraphStyle, QVariant::fromValue(c.style)}});
        RichTextFramesetter framesetter(text);
        const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, c.width, 10000));
        // How many times forty letters break at 100 points depends on the face. What must hold
        // with any face is that the word does break, into more than two lines, and that no line is
        // wider than the rectangle.
        if (c.lines < 0) {
            EXPECT_GT(frame->lines().size(), 2u);
            for (const RichTextLine& line : frame->lines()) {
                EXPECT_LE(line.width, c.width + 0.01);
            }
            continue;
        }
        EXPECT_EQ(int(frame->lines().size()), c.lines);
        EXPECT_NEAR(frame->usedSize().height(), c.height, 1e-6);
    }
    // The indent moves the first line only and takes its room from that line's width: 150 less 40
    // leaves 110 points. The second line starts at 0 again, so the text has to wrap for this to be
    // tested, which the assertion on two lines makes sure of.
    RichAttributedString text(
        QStringLiteral("indented first line that wraps onto more lines"),
        {{TextAttribute::kFont, font}, {TextAttribute::kParagraphStyle, QVariant::fromValue(indented)}});
    RichTextFramesetter framesetter(text);
    const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, 150, 10000));
    ASSERT_GE(frame->lines().size(), 2u);
    EXPECT_EQ(frame->lines()[0].origin.x(), 40);
    EXPECT_EQ(frame->lines()[1].origin.x(), 0);
    EXPECT_LE(frame->lines()[0].width, 110.01);
}

// Lines breaking at words where they can and anywhere where a word is longer than a line, as
// Qt's own word mode lays them out, for long words and short, in any direction.
TEST(RichTextFrameTest, LongWordsBreakAsTheWordModeBreaksThem) {
    // Each text is laid out twice, by the framesetter and by a plain QTextLayout that serves as
    // the reference, and the two lists of lines are compared one by one.
    struct Case {
        const char* what;
        QString text;
        double width;
    };
    const QString word(600, QLatin1Char('a'));
    const Case cases[] = {
        {"words", QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(20), 150},
        {"a word longer than many lines", word, 150},
        {"a long word after short ones", QStringLiteral("one two ") + word + QStringLiteral(" three four"),
         150},
        {"long words between spaces", (word + QLatin1Char(' ')).repeated(3), 97},
        {"braces, which never break", QString(700, QLatin1Char('{')) + QStringLiteral(" end"), 120},
        {"right to left", QString(400, QChar(0x05D0)) + QStringLiteral(" אב ") + QString(300, QChar(0x05D1)),
         130},
        {"ideographs", QString(500, QChar(0x5FAE)), 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RichAttributedString text(c.text, fixedLines(20));
        RichTextFramesetter framesetter(text);
        // The rectangle is far taller than any of these texts needs, so the frame holds all the
        // lines and its count can be compared with that of the reference.
        const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, c.width, 1e6));
        // The reference must use the same font as the attributes from fixedLines. With another
        // font the widths would differ, and so would the breaks.
        QTextLayout qt(c.text, fontOfSize(16));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qt.setTextOption(option);
        qt.beginLayout();
        // The width has to be set on a line before the next one is created, since it decides where
        // that next line starts. Once the text is used up, createLine returns an invalid line,
        // which ends the loop.
        for (QTextLine line = qt.createLine(); line.isValid(); line = qt.createLine()) {
            line.setLineWidth(c.width);
        }
        qt.endLayout();
        ASSERT_EQ(int(frame->lines().size()), qt.lineCount());
        for (int i = 0; i < qt.lineCount(); ++i) {
            // Start and length both have to match, so spaces at a break must be counted to the
            // same line as in the reference. A frame with the right number of lines but one
            // shifted break still fails here.
            EXPECT_EQ(frame->lines()[size_t(i)].range,
                      (TextRange{qt.lineAt(i).textStart(), qt.lineAt(i).textLength()}))
                << "line " << i;
        }
    }
}

// A measure is whole however long the text: a text far taller than 100,000 points is not cut.
TEST(RichTextFrameTest, AMeasureIsWholeHoweverTallTheText) {
    // At 20 points a line, passing 100,000 points takes more than 5,000 lines. With 200,000
    // letters that means fewer than 40 letters to a line on average, which a width of 222 gives at
    // this font size.
    RichAttributedString text(QString(200'000, QLatin1Char('a')), fixedLines(20));
    // Neither the height of 0 nor the line count of 0 limits the result here: the size still has
    // to cover the whole text.
    const QSizeF size = WQQelAttributedLabel::sizeThatFitsAttributedString(text, {222, 0}, 0);
    RichTextFramesetter framesetter(text);
    const auto frame =
        framesetter.createFrame(text.fullRange(), QRectF(0, 0, 222, RichTextFramesetter::kUnboundedHeight));
    EXPECT_EQ(frame->visibleEnd(), text.length());
    EXPECT_GT(size.height(), 100'000);
    // The label's static measure and the framesetter have to agree exactly: the size is 20 times
    // the number of lines in the frame.
    EXPECT_EQ(size.height(), 20.0 * double(frame->lines().size()));
}

// A drawing pass shows only what it exposes: the lines that cannot reach it are left out, and
// what it shows is drawn as a pass over the whole frame draws it.
TEST(RichTextFrameTest, DrawingLeavesOutTheLinesOutsideTheExposedPart) {
    RichAttributedString text(QStringLiteral("第一行\n第二行\n第三行\n第四行\n第五行\n第六行"),
                              fixedLines(20));
    RichTextFramesetter framesetter(text);
    const auto frame = framesetter.createFrame(text.fullRange(), QRectF(0, 0, 200, 1000));
    ASSERT_EQ(frame->lines().size(), 6u);
    const auto [first, last] = frame->linesMeeting(QRectF(0, 45, 200, 30));
    EXPECT_LE(first, 2);
    EXPECT_GE(last, 4);
    EXPECT_GE(first, 1) << "the first line is out of reach";
    EXPECT_LE(last, 5) << "the last line is out of reach";

    // Draws the same frame into a fresh white image, either for an exposed rectangle or, with no
    // value, as a whole. The images share size and format, so cut-out parts can be compared pixel
    // by pixel.
    const auto paint = [&](std::optional<QRectF> exposed) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        RichTextDrawOptions options;
        options.exposed = exposed;
        frame->draw(&painter, QPointF(0, 0), options);
        return image;
    };
    const QRect shown(0, 45, 200, 30);
    // Inside the strip the partial pass must match the full pass exactly. Glyphs of a neighbouring
    // line that reach into the strip would show up as a difference if that line were left out
    // wrongly.
    EXPECT_EQ(paint(QRectF(shown)).copy(shown), paint(std::nullopt).copy(shown));
    // The images must differ over the first line, which proves that lines are really skipped.
    // Without this check a frame that ignores the exposed rectangle would pass the comparison
    // above.
    EXPECT_NE(paint(QRectF(shown)).copy(0, 0, 200, 20), paint(std::nullopt).copy(0, 0, 200, 20))
        << "the first line is not drawn for a pass that does not show it";
}

// The kinds of text a bubble holds, laid out at 222 points.
std::vector<std::pair<const char*, RichAttributedString>> handOverCases() {
    const TextAttributes plain = fixedLines(22);
    TextAttributes box = plain;
    // The box is 17 above the baseline and 4 below, 21 in all, so it fits into the fixed line of
    // 22 and does not ask for a taller one.
    box.insert(TextAttribute::kAttachment, QVariant::fromValue(TextAttachment{21, 17, 4, {}}));
    RichAttributedString faces(QStringLiteral("faces "), plain);
    // Words go in after boxes 0, 4, 8 and so on up to 28, eight times in all, so that lines break
    // among boxes as well as between boxes and words.
    for (int i = 0; i < 30; ++i) {
        faces.append(QString(kObjectReplacementCharacter), box);
        if (i % 4 == 0) {
            faces.append(QStringLiteral(" and "), plain);
        }
    }
    TextAttributes indented = plain;
    // The style is read back from the attributes and then changed. Starting from an empty
    // ParagraphStyle would drop whatever fixedLines had set in it.
    ParagraphStyle style = indented.value(TextAttribute::kParagraphStyle).value<ParagraphStyle>();
    style.firstLineHeadIndent = 30;
    style.lineSpacing = 4;
    indented.insert(TextAttribute::kParagraphStyle, QVariant::fromValue(style));
    RichAttributedString linked(QStringLiteral("see https://example.com/a/long/path/of/a/page "), plain);
    linked.addAttribute(TextAttribute::kForegroundColor, QColor(Qt::blue), {4, 40});
    linked.addAttribute(TextAttribute::kBackgroundFillColor, QColor(Qt::yellow), {4, 40});
    linked.append(QStringLiteral("and more words after the link to wrap again"), plain);
    return {
        {"paragraphs", RichAttributedString(QStringLiteral("第一段文字比较长，需要换行才能放下。\n\nsecond "
                                                           "paragraph with words that wrap\nthird"),
                                            plain)},
        {"a word longer than lines", RichAttributedString(QString(900, QLatin1Char('a')), plain)},
        {"right to left", RichAttributedString(QStringLiteral("שלום עולם hello עולם שלום, מה שלומך היום? "
                                                              "مرحبا بالعالم 123 كيف حالك اليوم"),
                                               plain)},
        {"faces", faces},
        {"indent and spacing", RichAttributedString(QStringLiteral("an indented first line of a paragraph "
                                                                   "that goes on\nand another one"),
                                                    indented)},
        {"attributes and backgrounds", linked},
    };
}

// Paints a whole frame at the image's corner on opaque white. Two frames can be compared through
// the images as long as both are drawn with the same size, since images of different sizes are
// unequal.
QImage drawn(const RichTextFrame& frame, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    frame.draw(&painter, QPointF(0, 0));
    return image;
}

// A framesetter laid out on a worker thread and handed over to this one draws, measures and
// hit-tests as one laid out here, shaping its lines here only as they are drawn or asked.
TEST(RichTextHandOverTest, AFrameLaidOutOnAWorkerDrawsAndHitTestsAsOneLaidOutHere) {
    for (const auto& [what, text] : handOverCases()) {
        SCOPED_TRACE(what);
        // Where both directions meet, one x can belong to carets of two different indexes. This
        // case is therefore judged by distance further down, not by equal indexes.
        const bool mixed = std::string_view(what) == "right to left";
        const QRectF measure(0, 0, 222, RichTextFramesetter::kUnboundedHeight);
        RichTextFramesetter here(text);
        const auto expected = here.createFrame(text.fullRange(), measure);

        std::shared_ptr<RichTextFramesetter> moved;
        // The target thread is taken here, before the worker starts. Inside the lambda,
        // currentThread() would return the worker itself.
        QThread* drawing = QThread::currentThread();
        // The worker builds the framesetter, lays out the full measure and hands it over as its
        // last step. The frame is dropped, because what counts is the layout the framesetter keeps
        // for later. The captures are references, so nothing here may touch them until wait() has
        // returned.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            moved = std::make_shared<RichTextFramesetter>(text);
            (void)moved->createFrame(text.fullRange(), measure);
            moved->handOverTo(drawing);
        }));
        worker->start();
        ASSERT_TRUE(worker->wait(QDeadlineTimer(60'000)));

        // The label draws in a rectangle just its height.
        const QSizeF used = expected->usedSize();
        // The same width and a height that holds all the lines let the framesetter reuse the
        // worker's layout. A used height of 44, for example, gives a rectangle of 45.
        const auto frame =
            moved->createFrame(text.fullRange(), QRectF(0, 0, 222, std::ceil(used.height()) + 1));
        EXPECT_TRUE(frame->shapesLinesOnDemand()) << "the lines were laid out again";
        EXPECT_EQ(frame->usedSize(), used);
        EXPECT_EQ(frame->visibleEnd(), text.length());
        ASSERT_EQ(frame->lines().size(), expected->lines().size());

        // The canvas is wider than the 222 points of the layout and a little taller than the text,
        // so ink that hangs over the right or lower edge is compared too.
        const QSize canvas(240, int(std::ceil(used.height())) + 8);
        EXPECT_EQ(drawn(*frame, canvas), drawn(*expected, canvas));
        for (int i = 0; i < int(frame->lines().size()); ++i) {
            const TextRange range = frame->lines()[std::size_t(i)].range;
            // The loop includes range.end(), the caret after the line's last character, so a line
            // of n characters has n + 1 offsets to compare.
            for (qsizetype at = range.location; at <= range.end(); ++at) {
                ASSERT_DOUBLE_EQ(frame->offsetForStringIndex(i, at), expected->offsetForStringIndex(i, at))
                    << "line " << i << ", character " << at;
            }
            // The steps run from 5 points left of the line to 233, past the 222 of the layout, so
            // positions beside the text are tested as well as those on it.
            for (double x = -5; x < 240; x += 7) {
                const qsizetype hit = frame->stringIndexForPosition(i, {x, 0});
                if (!mixed) {
                    ASSERT_EQ(hit, expected->stringIndexForPosition(i, {x, 0}))
                        << "line " << i << ", x " << x;
                    continue;
                }
                // Within text of both directions the tap takes the caret nearest to it.
                const RichTextLine& line = frame->lines()[std::size_t(i)];
                // For mixed text, positions outside the line are skipped: the distance check below
                // is meant for points between the line's edges.
                if (x <= 0 || x >= line.width) {
                    continue;
                }
                // Finds the distance to the closest caret by trying all the carets of the line.
                // The hit is then held to that distance and not to an index, so either of two
                // carets at the same place is accepted.
                double nearest = 1e9;
                for (qsizetype at = range.location; at <= range.end(); ++at) {
                    nearest = std::min(nearest, std::abs(frame->offsetForStringIndex(i, at) - x));
                }
                ASSERT_LE(std::abs(frame->offsetForStringIndex(i, hit) - x), nearest + 0.01)
                    << "line " << i << ", x " << x;
            }
        }
        EXPECT_EQ(frame->boundingRectForRange({2, 10}), expected->boundingRectForRange({2, 10}));
    }
}

// The lines of a whole measure serve only a rectangle they fill as they are: any other is laid
// out again.
TEST(RichTextHandOverTest, AHandedOverMeasureServesOnlyRectanglesThatShowItsLinesAsTheyAre) {
    const RichAttributedString text(QString(400, QLatin1Char('b')), fixedLines(20));
    RichTextFramesetter framesetter(text);
    const auto measure =
        framesetter.createFrame(text.fullRange(), QRectF(0, 0, 200, RichTextFramesetter::kUnboundedHeight));
    // Handing over to the current thread brings the framesetter into its handed-over state without
    // a worker. The measure made above is then what later calls to createFrame may reuse.
    framesetter.handOverTo(QThread::currentThread());
    const double height = measure->usedSize().height();
    const int lines = int(measure->lines().size());
    // The cases below rely on this. With more than three lines, a limit of two really cuts the
    // text, and a rectangle 20 points shorter lacks one line but still holds others.
    ASSERT_GT(lines, 3);
    RichTextFrameOptions centred;
    centred.flush = 0.5;
    RichTextFrameOptions twoLines;
    twoLines.numberOfLines = 2;
    twoLines.truncation = LineBreakMode::TruncatingTail;
    RichTextFrameOptions allLines;
    allLines.numberOfLines = lines;
    // The kept lines serve a rectangle of the same width that is tall enough for all of them, at
    // any position, with the default flush and no limit that cuts. A limit equal to the number of
    // lines cuts nothing, so it is served too.
    const struct {
        const char* what;
        QRectF rect;
        RichTextFrameOptions options;
        bool served;
    } cases[] = {
        {"just tall enough", QRectF(0, 0, 200, height), {}, true},
        {"taller, elsewhere", QRectF(10, 30, 200, height + 300), {}, true},
        {"a line limit it meets", QRectF(0, 0, 200, height), allLines, true},
        {"narrower", QRectF(0, 0, 150, height * 2), {}, false},
        {"shorter", QRectF(0, 0, 200, height - 20), {}, false},
        {"fewer lines, cut", QRectF(0, 0, 200, height), twoLines, false},
        {"centred", QRectF(0, 0, 200, height), centred, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto frame = framesetter.createFrame(text.fullRange(), c.rect, c.options);
        EXPECT_EQ(frame->shapesLinesOnDemand(), c.served);
        // The frame reports the rectangle that was asked for, even where its lines come from the
        // measure, which was made at 0, 0 with another height.
        EXPECT_EQ(frame->rect(), c.rect);
        if (c.served) {
            EXPECT_EQ(frame->drawnLineCount(), lines);
            EXPECT_EQ(frame->usedSize(), measure->usedSize());
        }
    }
}

TEST(RichTextFrameTest, KernWidensTheText) {
    RichAttributedString plain(QStringLiteral("kerning"), {{TextAttribute::kFont, fontOfSize(16)}});
    RichAttributedString kerned = plain;
    // The kerning is added to a copy, so the plain string keeps its attributes and the two widths
    // differ by the kerning alone.
    kerned.addAttribute(TextAttribute::kKern, 2.0, kerned.fullRange());
    const double a = RichTextFramesetter(plain).suggestFrameSize(plain.fullRange(), {1000, 1000}).width();
    const double b = RichTextFramesetter(kerned).suggestFrameSize(kerned.fullRange(), {1000, 1000}).width();
    // Seven letters at 2 points give 14. The tolerance also lets 12 pass, which is the sum for the
    // six gaps between letters.
    EXPECT_NEAR(b - a, 2.0 * 7, 2.0 + 1e-6); // after each character; the last one may not count
}

// Googletest builds a new fixture for each test, so label settings do not leak from one test to
// the next. Within a test they do stay from row to row. The stored line height belongs to the 16
// point font set here and does not follow a later setFont.
class LabelLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        label.setFont(fontOfSize(16));
        lineHeight = QFontMetricsF(label.font()).height();
    }
    WQQelAttributedLabel label;
    double lineHeight = 0;
};

TEST_F(LabelLayoutTest, MeasureCases) {
    const QString fiveLines =
        QStringLiteral("one\ntwo\nthree\nfour\nfive").replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    const QString longLine =
        QStringLiteral("a line of chat text that is far too long for a narrow label 很长的一行");
    // The check receives two sizes for the same text, lines and width: the one with the row's
    // insets and the one without. Rows that have no insets look at the first only.
    struct Case {
        const char* name;
        QString text;
        int lines;
        UIEdgeInsets insets;
        double width;
        std::function<void(QSizeF size, QSizeF bare)> check;
    };
    // Insets are ordered top, left, bottom, right. For the empty text with 3, 4, 5, 6 that makes a
    // width of 4 + 6 = 10 and a height of 3 + 5 = 8.
    const std::vector<Case> cases = {
        {"insets add to the text's size",
         longLine,
         0,
         {5, 10, 5, 10},
         200,
         [](QSizeF size, QSizeF bare) {
             EXPECT_EQ(size.width(), bare.width() + 20);
             EXPECT_EQ(size.height(), bare.height() + 10);
         }},
        {"one line ignores the proposed width",
         longLine,
         1,
         {},
         50,
         [&](QSizeF size, QSizeF) {
             // The proposed width was 50. A result above 300 shows that a label of one line
             // reports the full width of its text and does not wrap or cut it to the proposal.
             EXPECT_GT(size.width(), 300);
             EXPECT_EQ(size.height(), std::ceil(lineHeight));
         }},
        {"two of five lines",
         fiveLines,
         2,
         {},
         300,
         [&](QSizeF size, QSizeF) { EXPECT_EQ(size.height(), std::ceil(2 * lineHeight)); }},
        {"any number of lines",
         fiveLines,
         0,
         {},
         300,
         [&](QSizeF size, QSizeF) { EXPECT_EQ(size.height(), std::ceil(5 * lineHeight)); }},
        {"one line of a text with newlines is one line high",
         fiveLines,
         1,
         {},
         300,
         [&](QSizeF size, QSizeF) { EXPECT_EQ(size.height(), std::ceil(lineHeight)); }},
        {"empty text is the insets alone",
         QString(),
         0,
         {3, 4, 5, 6},
         300,
         [](QSizeF size, QSizeF) { EXPECT_EQ(size, QSizeF(10, 8)); }},
        {"sizes are whole points",
         longLine,
         0,
         {},
         123,
         [](QSizeF size, QSizeF) {
             EXPECT_EQ(size.width(), std::floor(size.width()));
             EXPECT_EQ(size.height(), std::floor(size.height()));
             EXPECT_LE(size.width(), 123);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        label.setNumberOfLines(c.lines);
        // The label is shared by the rows, so the insets of the row before have to be cleared
        // first. Otherwise they would be part of the bare size.
        label.setTextInsets({});
        label.setText(c.text);
        const QSizeF bare = label.sizeThatFits({c.width, 0});
        label.setTextInsets(c.insets);
        c.check(label.sizeThatFits({c.width, 0}), bare);
    }
}

TEST_F(LabelLayoutTest, MeasuredSizeIsDrawnSize) {
    label.setNumberOfLines(0);
    label.setText(
        QStringLiteral("消息气泡里的一段文字 with Latin words, https://lanxu.example/p/1 and more 文字"));
    const QSizeF size = label.sizeThatFits({180, 0});
    // The label gets exactly the size it measured. If measuring and drawing wrapped the text
    // differently, the last line would not fit, and the frame would be truncated or end before the
    // text does.
    label.resize(size.toSize());
    const auto frame = label.layoutFrame();
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->truncation());
    EXPECT_EQ(frame->visibleEnd(), label.text().size());
    EXPECT_EQ(std::ceil(frame->usedSize().height()), size.height());
    EXPECT_LE(frame->usedSize().width(), size.width());
}

TEST_F(LabelLayoutTest, VerticalAlignmentPlacesTheTextRectangle) {
    // Two lines of 20 points in a label 100 high: 60 points to spare. At 12 points the glyphs
    // fit in a line of 20.
    label.setFont(fontOfSize(12));
    label.setNumberOfLines(0);
    label.setMinimumLineHeight(20);
    label.setMaximumLineHeight(20);
    label.resize(200, 100);
    label.setText(QStringLiteral("first\nsecond").replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    struct Case {
        int alignment;
        double top;
    };
    // The text is 40 high in 100 points. Alignment 1 puts it at the top, 0 in the middle at 60 / 2
    // = 30 and 2 at the bottom at 60. The value 7 is none of these and is treated like the top.
    for (const Case c : {Case{1, 0}, Case{0, 30}, Case{2, 60}, Case{7, 0}}) {
        SCOPED_TRACE(c.alignment);
        label.setVerticalAlignment(c.alignment);
        EXPECT_EQ(label.textRectForBounds(QRectF(label.rect()), 0).top(), c.top);
        EXPECT_EQ(label.boundingRectForCharacterRange({0, 1}).top() >= c.top, true);
    }
    label.setTextInsets({5, 7, 5, 7});
    label.setVerticalAlignment(1);
    // With insets of 7 on the left and right, the text rectangle starts at x 7 and keeps 200 - 14
    // = 186 points of width. The top inset of 5 moves it down.
    const QRectF inset = label.textRectForBounds(QRectF(label.rect()), 0);
    EXPECT_EQ(inset.topLeft(), QPointF(7, 5));
    EXPECT_EQ(inset.width(), 186);
}

// Each row sets up the label, lets it lay out and checks the strings of the lines as they would be
// drawn, with the token in place of what was cut.
TEST_F(LabelLayoutTest, TruncationCases) {
    const QString fiveLines = QStringLiteral("one one one\ntwo two two\nthree\nfour\nfive")
                                  .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    const QString longText =
        QStringLiteral("The quick brown fox jumps over the lazy dog 敏捷的棕色狐狸跳过了懒狗");
    const QString ellipsis = QStringLiteral("\u2026");
    struct Case {
        const char* name;
        QString text;
        int lines;
        LineBreakMode mode;
        QSize size;
        std::function<void(const QStringList& lines)> check;
    };
    const std::vector<Case> cases = {
        {"middle on two lines cuts the second at its end",
         fiveLines,
         2,
         LineBreakMode::TruncatingMiddle,
         {300, 100},
         [&](const QStringList& lines) {
             ASSERT_EQ(lines.size(), 2);
             // With more than one line, the middle mode cuts at the end of the last line. The
             // newline of that line gives way to the token, so the two stay on one line.
             EXPECT_EQ(lines[1], QStringLiteral("two two two") + ellipsis);
         }},
        // Han characters fill the line to within one character, so the token does not fit after
        // them whatever the face's widths.
        {"head on one line",
         QStringLiteral("敏捷的棕色狐狸跳过了懒狗").repeated(3),
         1,
         LineBreakMode::TruncatingHead,
         {150, 40},
         [&](const QStringList& lines) {
             ASSERT_EQ(lines.size(), 1);
             EXPECT_TRUE(lines[0].startsWith(ellipsis));
             EXPECT_TRUE(lines[0].endsWith(ellipsis));
         }},
        {"tail on one line",
         longText,
         1,
         LineBreakMode::TruncatingTail,
         {150, 40},
         [&](const QStringList& lines) {
             ASSERT_EQ(lines.size(), 1);
             EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The")));
             EXPECT_TRUE(lines[0].endsWith(ellipsis));
             EXPECT_EQ(lines[0].count(ellipsis), 1);
         }},
        {"middle on one line",
         longText,
         1,
         LineBreakMode::TruncatingMiddle,
         {150, 40},
         [&](const QStringList& lines) {
             ASSERT_EQ(lines.size(), 1);
             // On a single line the middle mode has to keep the start of the text and end with the
             // token, as the tail mode does. The number of tokens is not checked here, unlike in
             // the tail row.
             EXPECT_TRUE(lines[0].startsWith(QStringLiteral("The")));
             EXPECT_TRUE(lines[0].endsWith(ellipsis));
         }},
        {"a cut line that ends with a newline shows the token after its last character",
         fiveLines,
         1,
         LineBreakMode::TruncatingTail,
         {300, 40},
         [&](const QStringList& lines) {
             EXPECT_EQ(lines, QStringList{QStringLiteral("one one one") + ellipsis});
         }},
        {"word wrapping never shows a token",
         fiveLines,
         2,
         LineBreakMode::WordWrapping,
         {300, 100},
         [&](const QStringList& lines) {
             // The wrapping modes just stop after the second line. Its text is left as it is,
             // newline included, and nothing marks the lines that follow.
             EXPECT_EQ(lines, (QStringList{"one one one\n", "two two two\n"}));
         }},
        {"character wrapping never shows a token",
         fiveLines,
         2,
         LineBreakMode::CharWrapping,
         {300, 100},
         [&](const QStringList& lines) { EXPECT_FALSE(lines.join(QString()).contains(ellipsis)); }},
        {"clipping never shows a token",
         longText,
         1,
         LineBreakMode::Clipping,
         {150, 40},
         [&](const QStringList& lines) { EXPECT_FALSE(lines.join(QString()).contains(ellipsis)); }},
        {"text that fits is not cut",
         QStringLiteral("short"),
         1,
         LineBreakMode::TruncatingTail,
         {150, 40},
         [&](const QStringList& lines) { EXPECT_EQ(lines, QStringList{"short"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All four properties are set for each row, because the label still holds those of the row
        // before.
        label.setNumberOfLines(c.lines);
        label.setLineBreakMode(c.mode);
        label.resize(c.size);
        label.setText(c.text);
        const auto frame = label.layoutFrame();
        ASSERT_TRUE(frame);
        c.check(drawnLines(*frame));
        // A truncated line is built anew from text and token, so its width is checked again: it
        // must not go past the frame, apart from rounding.
        if (frame->truncation()) {
            EXPECT_LE(frame->truncation()->line.width, frame->rect().width() + 0.01);
        }
    }
}

TEST_F(LabelLayoutTest, TruncationCutsWholeGraphemeClusters) {
    label.setNumberOfLines(1);
    label.resize(120, 40);
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD"); // a thumb with a skin tone
    const QString accented = QStringLiteral("e\u0301");            // e and a combining acute
    for (const LineBreakMode mode :
         {LineBreakMode::TruncatingHead, LineBreakMode::TruncatingMiddle, LineBreakMode::TruncatingTail}) {
        label.setLineBreakMode(mode);
        // The thumb takes four UTF-16 units and the accented letter two. A cut that counts units
        // or code points could fall inside either of them.
        label.setText(thumbs.repeated(20) + accented.repeated(30));
        const auto frame = label.layoutFrame();
        ASSERT_TRUE(frame && frame->truncation());
        const QString shown = frame->truncation()->text.string();
        // Once the token and all whole clusters are taken out, what is left can only be a piece of
        // one, such as a skin tone without its thumb or an accent without its letter.
        QString stripped = shown;
        stripped.remove(QStringLiteral("\u2026"));
        stripped.remove(thumbs);
        stripped.remove(accented);
        EXPECT_TRUE(stripped.isEmpty()) << int(mode) << " left a broken cluster: " << shown.toStdString();
    }
}

TEST_F(LabelLayoutTest, TokensOfTheLabel) {
    label.setNumberOfLines(1);
    label.resize(120, 40);
    const QString longText = QStringLiteral("The quick brown fox jumps over the lazy dog");
    label.setTruncationTokenString(QStringLiteral("更多"));
    label.setText(longText);
    EXPECT_TRUE(drawnLines(*label.layoutFrame()).first().endsWith(QStringLiteral("更多")));
    // Without token attributes the token takes the text's where it is cut.
    const auto token = label.layoutFrame()->truncation()->tokenRange;
    EXPECT_EQ(label.layoutFrame()
                  ->truncation()
                  ->text.attribute(TextAttribute::kFont, token.location)
                  .value<QFont>(),
              label.font());
    // A token with attributes of its own keeps them. The last character of the truncated text
    // belongs to the token, so its colour must be the token's blue and not the label's text
    // colour.
    RichAttributedString attributed(
        QStringLiteral(" 全文"),
        {{TextAttribute::kForegroundColor, QColor(Qt::blue)}, {TextAttribute::kFont, fontOfSize(12)}});
    label.setAttributedTruncationToken(attributed);
    const auto frame = label.layoutFrame();
    EXPECT_TRUE(frame->truncation()->text.string().endsWith(QStringLiteral(" 全文")));
    EXPECT_EQ(frame->truncation()
                  ->text.attribute(TextAttribute::kForegroundColor, frame->truncation()->text.length() - 1)
                  .value<QColor>(),
              QColor(Qt::blue));
}

// Draws a text into an image and finds where the given colour landed.
QRect colouredArea(WQQelAttributedLabel& label, const QColor& colour) {
    // The conversion to a format without alpha makes the pixels opaque, so they can equal an
    // opaque colour. The match is exact: blended pixels at an edge do not count. If the colour is
    // nowhere, the result is a null rectangle.
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

TEST_F(LabelLayoutTest, BackgroundBoxGrowsOnePointEachSideByDefault) {
    label.setNumberOfLines(1);
    label.resize(300, 40);
    label.setVerticalAlignment(1);
    // The spaces before the word leave the box room to grow to the left without being clipped at
    // the label's edge. The range {4, 5} covers just the letters of "boxed".
    RichAttributedString text(
        QStringLiteral("    boxed    "),
        {{TextAttribute::kFont, label.font()}, {TextAttribute::kForegroundColor, QColor(Qt::white)}});
    text.addAttribute(TextAttribute::kBackgroundFillColor, QColor(Qt::green), {4, 5});
    label.setText(text);
    const auto frame = label.layoutFrame();
    // The pointer refers to a run inside the frame, so the frame has to stay alive for as long as
    // it is used.
    const RichTextRun* boxed = nullptr;
    for (const RichTextRun& run : frame->lines()[0].runs) {
        if (run.attributes.contains(TextAttribute::kBackgroundFillColor)) {
            boxed = &run;
        }
    }
    ASSERT_TRUE(boxed);
    const QRect area = colouredArea(label, QColor(Qt::green));
    // One point on either side makes the box 2 wider than its run and starts it 1 further left: a
    // run at 16 with a width of 40 gives 42 from 15. The tolerances cover edges that fall between
    // pixels.
    EXPECT_NEAR(area.width(), boxed->width + 2, 1.5);
    EXPECT_NEAR(area.left(), boxed->x - 1, 1.0);
}

TEST_F(LabelLayoutTest, StrikeLineOfASuperscriptSitsLower) {
    label.setNumberOfLines(1);
    label.resize(300, 60);
    label.setVerticalAlignment(1);
    // Spaces in the middle: at that column only the strike line is red.
    RichAttributedString text(QStringLiteral("a      b"), {{TextAttribute::kFont, label.font()},
                                                           {TextAttribute::kForegroundColor, QColor(Qt::red)},
                                                           {TextAttribute::kStrikeOut, true}});
    // Lays out the current text, draws it and returns the row of the strike line, the middle of
    // the run as a y in the label, and the run's ascent. It reads the text by reference, so a
    // second call sees the superscript added in between.
    const auto strikeRow = [&] {
        label.setText(text);
        const auto frame = label.layoutFrame();
        const RichTextRun run = frame->lines()[0].runs[0];
        // The sum is the start of the line's baseline in label coordinates. Adding the offset of
        // character 4, one of the spaces, gives a column free of glyphs.
        const QPointF origin = label.layoutFrameOrigin() + frame->lines()[0].drawOrigin();
        const int x = int(origin.x() + frame->offsetForStringIndex(0, 4));
        const QImage image = label.grab().toImage();
        int row = -1;
        // Takes the first red row from the top. The limits are loose so that a softened line still
        // counts. If none is found the row stays -1 and the comparison below fails.
        for (int y = 0; y < image.height() && row < 0; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 200 && pixel.green() < 80) {
                row = y;
            }
        }
        return std::tuple{row, origin.y() - (run.ascent - run.descent) / 2, run.ascent};
    };
    const auto [plainRow, plainMiddle, plainAscent] = strikeRow();
    // The line is expected halfway between the top and bottom of the run. An ascent of 15 and a
    // descent of 4 put it (15 - 4) / 2 = 5.5 points above the baseline.
    EXPECT_NEAR(plainRow, std::round(plainMiddle), 1.0);
    text.addAttribute(TextAttribute::kSuperscript, 1, text.fullRange());
    const auto [superRow, superMiddle, superAscent] = strikeRow();
    // For a superscript the expected row lies 0.47 of the run's ascent below that middle. The
    // ascent is the one of the superscript run itself, measured in the second call.
    EXPECT_NEAR(superRow, std::round(superMiddle + double(0.47f) * superAscent), 1.0);
    (void)plainAscent;
}

TEST_F(LabelLayoutTest, FontFittingScalesForThePassOnly) {
    label.setNumberOfLines(1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setText(QStringLiteral("fitting fitting fitting fitting"));
    // A label of one line ignores the proposed width, so this is the full width of the text at 16
    // pixels. Half of it then forces the font to shrink.
    const QSizeF natural = label.sizeThatFits({10000, 0});
    label.resize(int(natural.width() / 2), 40);
    // A copy is kept, so that the text after drawing can be compared with it. The scaled font
    // belongs in the frame's string and must not reach the label's own text.
    const RichAttributedString before = *label.attributedText();
    (void)label.grab();
    EXPECT_EQ(*label.attributedText(), before);
    const QFont drawn =
        label.layoutFrame()->attributedString().attribute(TextAttribute::kFont, 0).value<QFont>();
    // The size is rounded down. A natural width of 200 in a label of 100 gives 8 pixels, while 201
    // in 100 gives 7.96 and so 7.
    EXPECT_EQ(drawn.pixelSize(), int(std::floor(16 * (label.width() / natural.width()))));
    // The label would need a scale of about 0.5, which is below this minimum, so the font stops at
    // 16 * 0.75 = 12 pixels.
    label.setMinimumScaleFactor(0.75);
    label.setText(QStringLiteral("fitting fitting fitting fitting"));
    (void)label.grab();
    EXPECT_EQ(
        label.layoutFrame()->attributedString().attribute(TextAttribute::kFont, 0).value<QFont>().pixelSize(),
        12);
}

// Notes each call of the drawing hook with the number of drawn lines and the top of its rectangle,
// so a test can check how often it ran as well as what it was given.
class HookLabel : public WQQelAttributedLabel {
public:
    QStringList calls;
    int strikeLinesBefore = 0;

protected:
    void drawOtherForEndWithFrame(const RichTextFrame& frame, const QRectF& rect, QPainter*) override {
        calls.append(QStringLiteral("hook %1 lines at %2").arg(frame.drawnLineCount()).arg(rect.top()));
    }
};

TEST(RichTextHookTest, CalledOncePerPassOnlyForTheEmojiLabel) {
    HookLabel label;
    label.resize(200, 40);
    label.setVerticalAlignment(1);
    label.setText(QStringLiteral("hooked"));
    (void)label.grab();
    // The first pass runs with the flag at its default and must leave the hook alone. After the
    // flag is set, two passes give two entries, one for each grab.
    EXPECT_TRUE(label.calls.isEmpty());
    label.setIsKzELabel(true);
    (void)label.grab();
    (void)label.grab();
    EXPECT_EQ(label.calls, (QStringList{"hook 1 lines at 0", "hook 1 lines at 0"}));
}

// Counts paint events and then leaves the drawing to the label, so painting has its usual side
// effects, including the link that a truncation token brings along.
class CountingLabel : public WQQelAttributedLabel {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        WQQelAttributedLabel::paintEvent(event);
    }
};

TEST(RichTextTokenLinkTest, ALinkedTokenIsAddedOnceAndDrawingSettles) {
    CountingLabel label;
    label.setNumberOfLines(1);
    label.resize(150, 40);
    RichAttributedString token(QStringLiteral("…全文"),
                               {{TextAttribute::kLink, QStringLiteral("https://lanxu.example/full")}});
    label.setAttributedTruncationToken(token);
    label.setText(QStringLiteral("A long message that will never fit on one line of this label"));
    label.show();
    testing_support::processEvents(10);
    // By now the first paints are done and the token's link has been added. If adding it asked for
    // another paint in each pass, the count would go on rising during the next round of events.
    const int paints = label.paints;
    testing_support::processEvents(10);
    EXPECT_EQ(label.paints, paints) << "drawing keeps asking for itself";
    ASSERT_EQ(label.linkModels().size(), 1);
    EXPECT_EQ(label.links().first().url, QUrl(QStringLiteral("https://lanxu.example/full")));
    const TextRange range = label.links().first().range;
    // The link is placed in the label's own text, on the last characters that the token replaces.
    // It ends where the replaced range ends and is 3 long, the length of the token.
    EXPECT_EQ(range.end(), label.layoutFrame()->truncation()->replacedRange.end());
    EXPECT_EQ(range.length, 3);
    // One more paint goes through the same truncation again. The link is already there, so the
    // number of models must stay at one.
    label.update();
    testing_support::processEvents(5);
    EXPECT_EQ(label.linkModels().size(), 1);
}

} // namespace
