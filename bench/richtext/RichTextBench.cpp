// What the rich text label costs a chat list: measuring 1,000 chat-length texts (Chinese and
// Latin, links, inline emoji boxes) from scratch and again from the cache, against plain
// QTextLayout line breaking of the same strings. The ratios are printed as counters.
#include "RichAttributedString.h"
#include "WQQelAttributedLabel.h"
#include "WidgetBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The summary in printRatios spells this count out as text, so the two have to change together.
constexpr int kTexts = 1000;
// Every measurement, plain or through the label, uses this one width; the ratios compare like with
// like only while that holds.
constexpr double kBubbleWidth = 230;

QFont chatFont() {
    QFont font;
    font.setPixelSize(16);
    return font;
}

// Deterministic mixes of what chat bubbles carry.
std::vector<RichAttributedString> chatTexts() {
    // A piece holding %1 gets a number filled in below, and the lone U+FFFC is the character an
    // emoji box hangs on.
    const QStringList pieces = {
        QStringLiteral("好的，"),
        QStringLiteral("明天见 "),
        QStringLiteral("see you tomorrow "),
        QStringLiteral("这个商品的佣金是多少？"),
        QStringLiteral("https://lanxu.example/goods/%1 "),
        QStringLiteral("OK "),
        QStringLiteral("我已经下单了，麻烦尽快发货，谢谢！"),
        QStringLiteral("price ¥%1.90 "),
        QStringLiteral("\uFFFC"),
        QStringLiteral("收到 "),
        QStringLiteral("call 1380000%1 "),
    };
    ParagraphStyle style;
    // Minimum and maximum are set equal, which asks for one fixed line height whatever a line
    // holds.
    style.minimumLineHeight = style.maximumLineHeight = QFontMetricsF(chatFont()).height();
    const TextAttributes base{{TextAttribute::kFont, chatFont()},
                              {TextAttribute::kForegroundColor, QColor(0x1C1919)},
                              {TextAttribute::kParagraphStyle, QVariant::fromValue(style)}};
    // Emoji and link runs start as copies of the base attributes, so they keep its font and
    // paragraph style and differ only in what is set here.
    TextAttributes emoji = base;
    emoji.insert(TextAttribute::kAttachment, QVariant::fromValue(TextAttachment{20, 16, 4, {}}));
    TextAttributes link = base;
    link.insert(TextAttribute::kForegroundColor, QColor(0x0000FF));
    link.insert(TextAttribute::kUnderlineStyle, 1);
    std::vector<RichAttributedString> texts;
    // The fixed start value gives every run the same texts, so timings from different runs can be
    // compared.
    quint32 seed = 7;
    for (int i = 0; i < kTexts; ++i) {
        RichAttributedString text;
        // Between 2 and 10 pieces: the first text has 2 + 7 % 9 = 9. The seed carries over from
        // text to text, so changing one draw changes all later texts.
        const int count = 2 + int(seed % 9);
        for (int j = 0; j < count; ++j) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on; a signed type
            // would overflow.
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat quickly, so the lowest 8 are dropped. The
            // first draw makes the seed 3429651764; shifted that is 13397077, and modulo 11 pieces
            // it picks index 1.
            QString piece = pieces.at(int((seed >> 8) % quint32(pieces.size())));
            if (piece.contains(QLatin1String("%1"))) {
                // A text has at most 10 pieces, fewer than 31, so no two places share a number:
                // text 2, piece 3 gives 65.
                piece = piece.arg(i * 31 + j);
            }
            const bool isEmoji = piece == QStringLiteral("\uFFFC");
            text.append(piece, isEmoji ? emoji : piece.startsWith(QLatin1String("https")) ? link : base);
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

// Built on the first call and then shared, not at program start, because fonts need the
// application object to exist.
const std::vector<RichAttributedString>& texts() {
    static const std::vector<RichAttributedString> all = chatTexts();
    return all;
}

double measureWithQTextLayout(const QString& string) {
    QTextLayout layout(string, chatFont());
    QTextOption option;
    // A link longer than the bubble is broken inside the word instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    // createLine returns an invalid line once the text is used up, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line with text, so it must come before the height is
        // read.
        line.setLineWidth(kBubbleWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Every text takes at least a line: far less in all measured nothing.
void checkHeights(benchmark::State& state, double total) {
    // The total is that of the last pass alone, as callers reset it each time. With a 20-pixel
    // line the bar is 10,000 pixels; a total of 0 fails too.
    if (total < kTexts * QFontMetricsF(chatFont()).height() / 2) {
        state.SkipWithError("the texts were not all measured");
    }
}

void BM_PlainQTextLayout(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (const RichAttributedString& text : texts()) {
            total += measureWithQTextLayout(text.string());
        }
        benchmark::DoNotOptimize(total);
    }
    checkHeights(state, total);
    state.counters["texts"] = kTexts;
}

void BM_LabelMeasure(benchmark::State& state) {
    WQQelAttributedLabel label;
    label.setNumberOfLines(0);
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (const RichAttributedString& text : texts()) {
            // One label takes the texts in turn, so each measurement follows a change of text.
            label.setText(text);
            total += label.sizeThatFits({kBubbleWidth, 0}).height();
        }
        benchmark::DoNotOptimize(total);
    }
    checkHeights(state, total);
    state.counters["texts"] = kTexts;
}

void BM_LabelCachedRemeasure(benchmark::State& state) {
    std::vector<std::unique_ptr<WQQelAttributedLabel>> labels;
    // Each text keeps a label of its own, measured once here outside the timed loop. The loop must
    // ask for the same width again, or it would no longer time a repeat.
    for (const RichAttributedString& text : texts()) {
        auto label = std::make_unique<WQQelAttributedLabel>();
        label->setNumberOfLines(0);
        label->setText(text);
        (void)label->sizeThatFits({kBubbleWidth, 0});
        labels.push_back(std::move(label));
    }
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (const auto& label : labels) {
            total += label->sizeThatFits({kBubbleWidth, 0}).height();
        }
        benchmark::DoNotOptimize(total);
    }
    checkHeights(state, total);
    state.counters["texts"] = kTexts;
}

// Times one pass of fn over the 1,000 texts, best of a few runs (seconds).
template <typename Fn> double bestOf(const Fn& fn) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        fn();
        // The fastest run is kept, which drops runs slowed by other work or by first-time set-up.
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

void printRatios() {
    double sink = 0;
    const double plain = bestOf([&] {
        for (const RichAttributedString& text : texts()) {
            sink += measureWithQTextLayout(text.string());
        }
    });
    WQQelAttributedLabel label;
    label.setNumberOfLines(0);
    const double fresh = bestOf([&] {
        for (const RichAttributedString& text : texts()) {
            label.setText(text);
            sink += label.sizeThatFits({kBubbleWidth, 0}).height();
        }
    });
    // Filled and measured outside bestOf, so the first measurement stays out of the cached time.
    std::vector<std::unique_ptr<WQQelAttributedLabel>> labels;
    for (const RichAttributedString& text : texts()) {
        labels.push_back(std::make_unique<WQQelAttributedLabel>());
        labels.back()->setNumberOfLines(0);
        labels.back()->setText(text);
        sink += labels.back()->sizeThatFits({kBubbleWidth, 0}).height();
    }
    const double cached = bestOf([&] {
        for (const auto& each : labels) {
            sink += each->sizeThatFits({kBubbleWidth, 0}).height();
        }
    });
    // Using the sum keeps the compiler from dropping the measurements as unused.
    benchmark::DoNotOptimize(sink);
    // Both ratios are over the plain time: 10 ms plain and 15 ms fresh print 1.50x, and below 1
    // means cheaper than plain layout.
    std::printf("1,000 chat texts: plain QTextLayout %.2f ms, label measure %.2f ms (%.2fx), "
                "cached re-measure %.3f ms (%.3fx)\n",
                plain * 1e3, fresh * 1e3, fresh / plain, cached * 1e3, cached / plain);
}

} // namespace

BENCHMARK(BM_PlainQTextLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelMeasure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelCachedRemeasure)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return runWidgetBenchmarks(argc, argv, printRatios);
}
