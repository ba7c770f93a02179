/*
 * Renders a plain QLabel and a CachedTextLabel with identical settings and requires the two
 * grabbed images to be equal pixel for pixel. A LabelSetup configures one label, so running the
 * same one on both makes QLabel itself the reference and needs no stored pictures. One test gives
 * each case a fresh pair of labels; the other drives a single pair through a chain of changes,
 * where a layout left over from an earlier step would show up as a difference.
 */
#include "CachedTextLabel.h"
#include "TestSupport.h"

#include <QImage>
#include <QLabel>

#include <functional>

#include <gtest/gtest.h>

namespace {

using LabelSetup = std::function<void(QLabel*)>;

// The cached label must put every pixel where QLabel puts it.
void expectSamePixels(const QString& name, const LabelSetup& setup) {
    QLabel reference;
    CachedTextLabel cached;
    // The setup sees both labels as QLabel*, so non-virtual setters such as setText are QLabel's
    // own, and the cached label has to notice changes made through them. The cast gives both list
    // elements one type, which the braced list needs.
    for (QLabel* label : {&reference, static_cast<QLabel*>(&cached)}) {
        setup(label);
    }
    const QImage expected = reference.grab().toImage();
    const QImage actual = cached.grab().toImage();
    // Both renderings are written out on a mismatch, under the case's name, so they can be
    // compared by eye.
    if (expected != actual) {
        testing_support::saveScreenshot(&reference, QStringLiteral("cached_label_%1_qlabel").arg(name));
        testing_support::saveScreenshot(&cached, QStringLiteral("cached_label_%1_cached").arg(name));
    }
    EXPECT_EQ(expected, actual) << name.toStdString();
}

LabelSetup labelOf(const QString& text, QSize size, int pixelSize,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    // Captures by value because the returned function runs after the caller's temporaries, such as
    // the text, are gone.
    return [=](QLabel* label) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
        label->setAlignment(alignment);
        label->setText(text);
        label->resize(size);
    };
}

TEST(CachedTextLabel, DrawsWhatQLabelDraws) {
    struct Case {
        const char* name;
        LabelSetup setup;
    };
    const Case cases[] = {
        {"title", labelOf(QStringLiteral("第 12 行"), {345, 22}, 17)},
        {"right", labelOf(QStringLiteral("3 条消息"), {200, 44}, 17, Qt::AlignRight | Qt::AlignVCenter)},
        {"centre", labelOf(QStringLiteral("居中 Centre"), {151, 31}, 15, Qt::AlignCenter)},
        {"top", labelOf(QStringLiteral("上 top"), {120, 40}, 12, Qt::AlignLeft | Qt::AlignTop)},
        {"bottom", labelOf(QStringLiteral("下 bottom"), {120, 41}, 12, Qt::AlignRight | Qt::AlignBottom)},
        {"too_wide", labelOf(QStringLiteral("a title far longer than the row it sits in"), {90, 22}, 17)},
        {"too_low", labelOf(QStringLiteral("矮 short"), {120, 9}, 17)},
        {"emoji", labelOf(QStringLiteral("好 👍 ok"), {120, 30}, 15)},
        {"bold_red",
         [](QLabel* label) {
             // Applies the base setup at once and then reads the font back, so bold is added to
             // the 16-pixel font instead of replacing it.
             labelOf(QStringLiteral("粗体 Bold"), {140, 30}, 16)(label);
             QFont font = label->font();
             font.setBold(true);
             label->setFont(font);
             QPalette palette = label->palette();
             palette.setColor(QPalette::WindowText, QColor(0xE0, 0x30, 0x30));
             label->setPalette(palette);
         }},
        {"margins",
         [](QLabel* label) {
             labelOf(QStringLiteral("内边距"), {140, 30}, 14)(label);
             // Left, top, right, bottom: 140 x 30 leaves 128 x 25 for the text, off centre both
             // ways.
             label->setContentsMargins(7, 3, 5, 2);
         }},
        // Left to QLabel: each of these is drawn differently from a plain line.
        {"rich", labelOf(QStringLiteral("<b>粗</b> 和 <i>斜</i>"), {140, 30}, 14)},
        {"wrapped",
         [](QLabel* label) {
             labelOf(QStringLiteral("a line long enough to wrap in a narrow label"), {80, 80}, 14)(label);
             label->setWordWrap(true);
         }},
        {"lines", labelOf(QStringLiteral("第一行\n第二行"), {120, 50}, 14)},
        {"disabled",
         [](QLabel* label) {
             labelOf(QStringLiteral("不可用"), {120, 30}, 14)(label);
             label->setEnabled(false);
         }},
        {"margin",
         [](QLabel* label) {
             labelOf(QStringLiteral("margin"), {120, 30}, 14)(label);
             label->setMargin(6);
         }},
    };
    for (const Case& c : cases) {
        expectSamePixels(QString::fromLatin1(c.name), c.setup);
    }
}

// The kept layout follows every change that alters what is drawn.
TEST(CachedTextLabel, FollowsChangesOfTextFontAndSize) {
    QLabel reference;
    CachedTextLabel cached;
    // Each step starts from the state the one before left: step 2 shrinks the font under the text
    // of step 1, and step 6 returns to plain text from the rich text of step 5.
    const std::function<void(QLabel*)> steps[] = {
        labelOf(QStringLiteral("第 1 行"), {200, 30}, 17, Qt::AlignRight | Qt::AlignVCenter),
        [](QLabel* label) { label->setText(QStringLiteral("第 20000 行")); },
        [](QLabel* label) {
            QFont font = label->font();
            font.setPixelSize(12);
            label->setFont(font);
        },
        [](QLabel* label) { label->resize(260, 40); },
        [](QLabel* label) { label->setText(QString()); },
        [](QLabel* label) { label->setText(QStringLiteral("<b>粗</b>")); },
        [](QLabel* label) { label->setText(QStringLiteral("回到纯文本")); },
    };
    int step = 0;
    for (const auto& change : steps) {
        change(&reference);
        change(&cached);
        EXPECT_EQ(reference.grab().toImage(), cached.grab().toImage()) << "after step " << step;
        ++step;
    }
}

} // namespace
