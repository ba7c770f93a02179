#include "RichTextFrame.h"

#include "RichTextDocument.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace {

constexpr double kFitTolerance = 0.01;
constexpr std::size_t kCachedFrames = 4;
// Lines shaped alone that a handed-over frame keeps: a few screens of a long text.
constexpr std::size_t kShapedLinesKept = 256;

QTextOption::WrapMode wrapMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::CharWrapping:
        return QTextOption::WrapAnywhere;
    case LineBreakMode::Clipping:
        return QTextOption::NoWrap;
    default:
        // Words first; a word longer than the line is broken where it must.
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    }
}

double lineBoxHeight(double natural, const ParagraphStyle& style) {
    double height = natural * (style.lineHeightMultiple > 0 ? style.lineHeightMultiple : 1.0);
    if (style.minimumLineHeight > 0) {
        height = std::max(height, style.minimumLineHeight);
    }
    if (style.maximumLineHeight > 0) {
        height = std::min(height, style.maximumLineHeight);
    }
    return height;
}

// Runs of one laid-out line: the attributed string's runs cut to the line. Lines come in text
// order, so the search starts at the run that holds the line's first character.
std::vector<RichTextRun> lineRuns(const RichTextDocument& document, const QTextLine& line,
                                  qsizetype blockStart, TextRange range) {
    std::vector<RichTextRun> runs;
    const RichAttributedString& text = document.text();
    const auto& all = text.runs();
    auto run =
        std::upper_bound(all.begin(), all.end(), range.location,
                         [](qsizetype at, const RichAttributedString::Run& r) { return at < r.range.end(); });
    for (; run != all.end() && run->range.location < range.end(); ++run) {
        const qsizetype from = std::max(run->range.location, range.location);
        qsizetype to = std::min(run->range.end(), range.end());
        while (to > from && text.string().at(to - 1) == QLatin1Char('\n')) {
            --to;
        }
        if (from >= to) {
            continue;
        }
        RichTextRun piece;
        piece.range = {from, to - from};
        piece.attributes = run->attributes;
        const double x0 = line.cursorToX(int(from - blockStart)) - line.x();
        const double x1 = line.cursorToX(int(to - blockStart)) - line.x();
        piece.x = std::min(x0, x1);
        piece.width = std::abs(x1 - x0);
        piece.rightToLeft = x1 < x0;
        if (const auto box = piece.attachment()) {
            piece.ascent = box->ascent;
            piece.descent = box->descent;
        } else {
            const QFontMetricsF metrics(document.fontAt(from));
            piece.ascent = metrics.ascent();
            piece.descent = metrics.descent();
        }
        runs.push_back(std::move(piece));
    }
    return runs;
}

// Lays out lines as their wrap mode does. Breaking at words where it can, Qt measures the whole
// word that starts a line before it gives up and breaks the line anywhere, so each line of a word
// longer than a line costs the rest of the word. Where the first word of a line is that long, the
// line is laid out breaking anywhere first: if that line ends inside the word, the word does not
// fit and the word mode would have come to that very line; otherwise the line is laid out again
// at words.
class LineFitter {
public:
    LineFitter(const QString& text, const QTextOption& option) : m_option(option) {
        if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere || text.size() <= kLongWord) {
            return;
        }
        // Where a word can end: before a breakable space, or at a break opportunity.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        qsizetype boundary = finder.toNextBoundary();
        for (qsizetype i = 1; i <= text.size(); ++i) {
            const bool space =
                i < text.size() && text.at(i).isSpace() && text.at(i).decompositionTag() != QChar::NoBreak;
            while (boundary >= 0 && boundary < i) {
                boundary = finder.toNextBoundary();
            }
            if (space || boundary == i || i == text.size()) {
                m_wordEnds.push_back(i);
            }
        }
    }

    void fit(QTextLayout& layout, QTextLine& line, double width) const {
        const qsizetype start = line.textStart();
        const auto end = std::upper_bound(m_wordEnds.begin(), m_wordEnds.end(), start);
        if (end == m_wordEnds.end() || *end - start <= kLongWord) {
            line.setLineWidth(width);
            return;
        }
        QTextOption anywhere = m_option;
        anywhere.setWrapMode(QTextOption::WrapAnywhere);
        layout.setTextOption(anywhere);
        line.setLineWidth(width);
        layout.setTextOption(m_option);
        if (start + line.textLength() >= *end) {
            line.setLineWidth(width);
        }
    }

private:
    static constexpr qsizetype kLongWord = 256;
    QTextOption m_option;
    std::vector<qsizetype> m_wordEnds;
};

// Grapheme cluster boundaries of a string, 0 and its length included.
std::vector<qsizetype> graphemeBoundaries(const QString& string) {
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string);
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        boundaries.push_back(next);
    }
    if (boundaries.back() != string.size()) {
        boundaries.push_back(string.size());
    }
    return boundaries;
}

double singleLineWidth(const RichAttributedString& text) {
    if (text.isEmpty()) {
        return 0;
    }
    RichTextFramesetter framesetter(text);
    const auto frame =
        framesetter.createFrame(text.fullRange(), QRectF(0, 0, RichTextFramesetter::kUnbounded * 10,
                                                         RichTextFramesetter::kUnbounded));
    return frame->lines().empty() ? 0 : frame->lines().front().width;
}

// Shortens text to width, cutting whole grapheme clusters at its start, middle or end and putting
// the token where the cut is. Text that fits is returned as it is.
RichAttributedString truncateToWidth(const RichAttributedString& text, double width, LineBreakMode mode,
                                     const RichAttributedString& token, TextRange* tokenRange) {
    if (singleLineWidth(text) <= width + kFitTolerance) {
        return text;
    }
    const std::vector<qsizetype> bounds = graphemeBoundaries(text.string());
    const int clusters = int(bounds.size()) - 1;
    const auto build = [&](int kept) {
        int front = 0;
        int back = 0;
        if (mode == LineBreakMode::TruncatingHead) {
            back = kept;
        } else if (mode == LineBreakMode::TruncatingMiddle) {
            front = (kept + 1) / 2;
            back = kept / 2;
        } else {
            front = kept;
        }
        RichAttributedString result = text.attributedSubstring({0, bounds[front]});
        const qsizetype tokenStart = result.length();
        result.append(token);
        const qsizetype backStart = bounds[clusters - back];
        result.append(text.attributedSubstring({backStart, text.length() - backStart}));
        if (tokenRange) {
            *tokenRange = {tokenStart, token.length()};
        }
        return result;
    };
    int low = 0;
    int high = clusters - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (singleLineWidth(build(middle)) <= width + kFitTolerance) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return build(low);
}

// What shaping one line alone needs besides its geometry.
struct LineShaping {
    int length = 0;    // the characters Qt laid out on the line, its paragraph's separator left out
    int preceding = 0; // characters of the paragraph before the line
    bool lastOfParagraph = false;
    bool rightToLeft = false; // the paragraph's direction
    bool wraps = false;       // the paragraph breaks its lines
    double startX = 0;        // the caret before its first character, from the line's start
    double left = 0;          // where its text starts and ends, from the line's start
    double right = 0;
    bool mixed = false; // right-to-left characters in it
};

// One line laid out from its own characters, as wide as it was broken, placed where its frame
// placed it: glyphs and caret positions come out as in its paragraph's layout.
struct ShapedLine {
    std::unique_ptr<RichTextDocument> document;
    std::unique_ptr<QTextLayout> layout; // made from document, so declared after it
    quint64 lastUse = 0;
};

ShapedLine shapeAlone(const RichAttributedString& text, const RichTextLine& line, const LineShaping& shaping,
                      double width) {
    ShapedLine shaped;
    shaped.document =
        std::make_unique<RichTextDocument>(text.attributedSubstring({line.range.location, shaping.length}));
    shaped.layout = std::make_unique<QTextLayout>(shaped.document->document().begin());
    QTextOption option;
    // Wrapping as the paragraph does, so trailing spaces hang past the width as they did there;
    // the line's characters fit the width, so they stay on the one line.
    option.setWrapMode(shaping.wraps ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
    option.setTextDirection(shaping.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    shaped.layout->setTextOption(option);
    shaped.layout->setCacheEnabled(true);
    shaped.layout->beginLayout();
    QTextLine qtLine = shaped.layout->createLine();
    // Right-to-left lines are placed within the width as in their paragraph.
    qtLine.setLineWidth(std::max(0.0, width - line.origin.x()));
    qtLine.setPosition(QPointF(line.origin.x(), line.origin.y() - qtLine.ascent()));
    shaped.layout->endLayout();
    // Qt aligns a right-to-left line that is its layout's last without its trailing spaces: the
    // line goes where its first character was in the paragraph.
    const double shift = shaping.startX - (qtLine.cursorToX(0) - qtLine.x());
    if (shift != 0) {
        qtLine.setPosition(QPointF(line.origin.x() + shift, qtLine.y()));
    }
    return shaped;
}

bool hasRightToLeft(QStringView characters) {
    for (const QChar c : characters) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The caret position of a line whose caret is nearest to x: Qt's own search runs over the
// directional runs of the layout it is given, which for a line shaped alone are not its
// paragraph's.
int nearestCaret(const QTextLayout& layout, const QTextLine& line, double x) {
    int best = line.textStart();
    double distance = std::numeric_limits<double>::max();
    for (int at = line.textStart(); at <= line.textStart() + line.textLength(); ++at) {
        if (!layout.isValidCursorPosition(at)) {
            continue;
        }
        if (const double d = std::abs(line.cursorToX(at) - x); d < distance) {
            distance = d;
            best = at;
        }
    }
    return best;
}

// Where a grapheme cluster before a position starts, looking back no further than from.
qsizetype previousGraphemeStart(const QString& string, qsizetype from, qsizetype position) {
    constexpr qsizetype kLongestCluster = 32;
    const qsizetype start = std::max(from, position - kLongestCluster);
    if (position <= start) {
        return position;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, string.mid(start, position - start));
    finder.toEnd();
    return start + std::max<qsizetype>(0, finder.toPreviousBoundary());
}

} // namespace

struct RichTextFrame::LaidOutLines {
    double width = 0; // what the lines were broken at
    std::vector<RichTextLine> lines;
    std::vector<LineShaping> shaping;
    // Until the lines are handed over: the paragraphs' layouts, and (layout, line) of each line.
    bool handedOver = false;
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    std::vector<std::pair<int, int>> sources;
    // Once handed over: lines shaped alone, the least recently used given up first.
    std::unordered_map<int, ShapedLine> shaped;
    quint64 uses = 0;

    QTextLine shapedLine(const RichAttributedString& text, int index) {
        if (!handedOver) {
            const auto [layout, line] = sources[std::size_t(index)];
            return layouts[std::size_t(layout)]->lineAt(line);
        }
        auto it = shaped.find(index);
        if (it == shaped.end()) {
            if (shaped.size() >= kShapedLinesKept) {
                shaped.erase(std::min_element(shaped.begin(), shaped.end(), [](const auto& a, const auto& b) {
                    return a.second.lastUse < b.second.lastUse;
                }));
            }
            it = shaped
                     .emplace(index,
                              shapeAlone(text, lines[std::size_t(index)], shaping[std::size_t(index)], width))
                     .first;
        }
        it->second.lastUse = ++uses;
        return it->second.layout->lineAt(0);
    }
    // The layout of a line shapedLine() just shaped alone.
    const QTextLayout* shapedLayout(int index) const { return shaped.at(index).layout.get(); }
};

std::optional<TextAttachment> RichTextRun::attachment() const {
    const QVariant box = attributes.value(TextAttribute::kAttachment);
    if (!box.isValid()) {
        return std::nullopt;
    }
    return box.value<TextAttachment>();
}

RichTextFrame::~RichTextFrame() = default;

const RichAttributedString& RichTextFrame::attributedString() const {
    return m_document->text();
}

const std::vector<RichTextLine>& RichTextFrame::lines() const {
    return m_laidOut->lines;
}

bool RichTextFrame::shapesLinesOnDemand() const {
    return m_laidOut->handedOver;
}

QTextLine RichTextFrame::shapedLine(int lineIndex) const {
    return m_laidOut->shapedLine(m_document->text(), lineIndex);
}

bool RichTextFrame::servesTallerRect(const QRectF& rect, const RichTextFrameOptions& options) const {
    const std::vector<RichTextLine>& all = lines();
    if (m_truncation || m_drawnLines != int(all.size()) || options.flush != m_options.flush ||
        rect.width() != m_rect.width()) {
        return false;
    }
    if (options.numberOfLines > 0 && options.numberOfLines < int(all.size())) {
        return false;
    }
    const bool whole = all.empty() ? m_range.length == 0 : all.back().range.end() >= m_range.end();
    return whole && usedSize().height() <= rect.height() + kFitTolerance;
}

qsizetype RichTextFrame::visibleEnd() const {
    if (m_drawnLines == 0) {
        return m_range.location;
    }
    return lines()[std::size_t(m_drawnLines - 1)].range.end();
}

QSizeF RichTextFrame::usedSize() const {
    const std::vector<RichTextLine>& all = lines();
    double width = 0;
    for (const RichTextLine& line : all) {
        width = std::max(width, line.origin.x() + line.width);
    }
    const double height = all.empty() ? 0 : all.back().top + all.back().height;
    return {width, height};
}

qsizetype RichTextFrame::stringIndexForPosition(int lineIndex, QPointF linePosition) const {
    if (lineIndex < 0 || lineIndex >= int(lines().size())) {
        return TextRange::kNotFound;
    }
    const QTextLine line = shapedLine(lineIndex);
    const qsizetype blockStart = lines()[std::size_t(lineIndex)].range.location - line.textStart();
    const double x = linePosition.x() + lines()[std::size_t(lineIndex)].origin.x();
    if (!m_laidOut->handedOver) {
        return blockStart + line.xToCursor(x, QTextLine::CursorBetweenCharacters);
    }
    // A line shaped alone is its layout's last and may be aligned apart from its trailing spaces:
    // outside its text, the caret goes where its paragraph's layout puts it.
    const LineShaping& shaping = m_laidOut->shaping[std::size_t(lineIndex)];
    const qsizetype start = lines()[std::size_t(lineIndex)].range.location;
    if (shaping.length == 0 || (linePosition.x() > shaping.left && linePosition.x() < shaping.right)) {
        return blockStart + (shaping.mixed ? nearestCaret(*m_laidOut->shapedLayout(lineIndex), line, x)
                                           : line.xToCursor(x, QTextLine::CursorBetweenCharacters));
    }
    if (linePosition.x() <= shaping.left) {
        return shaping.rightToLeft ? start + shaping.length : start;
    }
    // Past its end Qt puts the caret before the character between the lines, if the paragraph
    // goes on.
    const qsizetype end = shaping.rightToLeft ? start : start + shaping.length;
    if (shaping.lastOfParagraph) {
        return end;
    }
    return std::min(end, previousGraphemeStart(attributedString().string(), start - shaping.preceding, end));
}

double RichTextFrame::offsetForStringIndex(int lineIndex, qsizetype index) const {
    if (lineIndex < 0 || lineIndex >= int(lines().size())) {
        return 0;
    }
    const QTextLine line = shapedLine(lineIndex);
    const qsizetype blockStart = lines()[std::size_t(lineIndex)].range.location - line.textStart();
    return line.cursorToX(int(index - blockStart)) - lines()[std::size_t(lineIndex)].origin.x();
}

QRectF RichTextFrame::boundingRectForRange(TextRange range) const {
    QRectF bounds;
    for (int i = 0; i < m_drawnLines; ++i) {
        const RichTextLine& line = lines()[std::size_t(i)];
        const qsizetype from = std::max(range.location, line.range.location);
        const qsizetype to = std::min(range.end(), line.range.end());
        if (from >= to) {
            continue;
        }
        const double x0 = offsetForStringIndex(i, from);
        const double x1 = offsetForStringIndex(i, to);
        const QPointF origin = line.drawOrigin();
        const QRectF piece(origin.x() + std::min(x0, x1), origin.y() - line.ascent, std::abs(x1 - x0),
                           line.ascent + line.descent);
        bounds = bounds.isNull() ? piece : bounds.united(piece);
    }
    return bounds;
}

std::pair<int, int> RichTextFrame::linesMeeting(const QRectF& rect) const {
    // Glyphs and boxes may reach past their line box (a line height set smaller than the font's):
    // a line counts from a line's height above its box to as much below it.
    const auto reach = [](const RichTextLine& line) {
        return std::max(line.height, line.ascent + line.descent);
    };
    const std::vector<RichTextLine>& all = lines();
    const auto first = std::partition_point(all.begin(), all.end(), [&](const RichTextLine& line) {
        return line.top + line.height + reach(line) < rect.top();
    });
    const auto last = std::partition_point(
        first, all.end(), [&](const RichTextLine& line) { return line.top - reach(line) <= rect.bottom(); });
    return {int(first - all.begin()), int(last - all.begin())};
}

void RichTextFrame::draw(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options) const {
    drawBackgrounds(painter, topLeft, options);
    drawLines(painter, topLeft, options);
    drawStrikes(painter, topLeft, options);
}

namespace {

// The lines a drawing pass can show: all of them when nothing bounds the pass.
std::pair<int, int> paintedLines(const RichTextFrame& frame, const QPainter* painter, QPointF topLeft,
                                 const RichTextDrawOptions& options, int count) {
    std::optional<QRectF> shown = options.exposed;
    if (painter->hasClipping()) {
        const QRectF clip = painter->clipBoundingRect();
        shown = shown ? shown->intersected(clip) : clip;
    }
    if (!shown) {
        return {0, count};
    }
    const auto [first, last] = frame.linesMeeting(shown->translated(-topLeft));
    return {first, std::min(last, count)};
}

template <typename Fn>
void forEachLineAndRun(const std::vector<RichTextLine>& lines, std::pair<int, int> range, const Fn& fn) {
    for (int i = range.first; i < range.second; ++i) {
        for (const RichTextRun& run : lines[std::size_t(i)].runs) {
            fn(lines[std::size_t(i)], run);
        }
    }
}

} // namespace

void RichTextFrame::drawBackgrounds(QPainter* painter, QPointF topLeft,
                                    const RichTextDrawOptions& options) const {
    const auto shown = paintedLines(*this, painter, topLeft, options, int(lines().size()));
    forEachLineAndRun(lines(), shown, [&](const RichTextLine& line, const RichTextRun& run) {
        const QVariant fill = run.attributes.value(TextAttribute::kBackgroundFillColor);
        const QVariant stroke = run.attributes.value(TextAttribute::kBackgroundStrokeColor);
        if (!fill.isValid() && !stroke.isValid()) {
            return;
        }
        const UIEdgeInsets padding =
            run.attributes.value(TextAttribute::kBackgroundFillPadding).value<UIEdgeInsets>();
        const double radius = run.attributes.value(TextAttribute::kBackgroundCornerRadius).toDouble();
        const double lineWidth = run.attributes.value(TextAttribute::kBackgroundLineWidth).toDouble();
        const QPointF origin = topLeft + line.drawOrigin();
        QRectF box(origin.x() + run.x - padding.left, origin.y() - run.ascent - padding.top,
                   std::min(run.width + padding.left + padding.right, line.width),
                   run.ascent + run.descent + padding.top + padding.bottom);
        // The edge inset's top moves the box's lower edge and its bottom the upper one, as the
        // inset is given in the y-up space where these boxes were first drawn.
        const UIEdgeInsets inset = options.backgroundEdgeInset;
        box.adjust(inset.left, inset.bottom, -inset.right, -inset.top);
        box.adjust(lineWidth, lineWidth, -lineWidth, -lineWidth);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (fill.isValid()) {
            painter->fillPath(path, fill.value<QColor>());
        }
        if (stroke.isValid()) {
            QPen pen(stroke.value<QColor>(), 1);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->strokePath(path, pen);
        }
        painter->restore();
    });
}

void RichTextFrame::drawLines(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options) const {
    const auto [first, last] = paintedLines(*this, painter, topLeft, options, m_drawnLines);
    painter->save();
    painter->setPen(Qt::black);
    for (int i = first; i < last; ++i) {
        const RichTextLine& line = lines()[std::size_t(i)];
        if (m_truncation && m_truncation->lineIndex == i) {
            const QTextLine truncated = m_truncatedLayout->lineAt(0);
            const QPointF origin = topLeft + m_truncation->line.drawOrigin();
            truncated.draw(painter, QPointF(origin.x() - truncated.x(),
                                            origin.y() - truncated.y() - truncated.ascent()));
            continue;
        }
        shapedLine(i).draw(painter, topLeft + QPointF(line.penOffset, 0));
    }
    painter->restore();
}

void RichTextFrame::drawStrikes(QPainter* painter, QPointF topLeft,
                                const RichTextDrawOptions& options) const {
    const auto shown = paintedLines(*this, painter, topLeft, options, int(lines().size()));
    forEachLineAndRun(lines(), shown, [&](const RichTextLine& line, const RichTextRun& run) {
        if (!run.attributes.value(TextAttribute::kStrikeOut).toBool()) {
            return;
        }
        const QPointF origin = topLeft + line.drawOrigin();
        const double x = origin.x() + run.x;
        const double width = std::min(run.width, line.width);
        double middle = origin.y() - (run.ascent - run.descent) / 2;
        const int superscript = run.attributes.value(TextAttribute::kSuperscript).toInt();
        if (superscript == -1) {
            middle -= 0.25 * run.ascent;
        } else if (superscript == 1) {
            middle += double(0.47f) * run.ascent;
        }
        middle = std::round(middle);
        const QVariant color = run.attributes.value(TextAttribute::kForegroundColor);
        painter->save();
        painter->setPen(
            QPen(color.isValid() ? color.value<QColor>() : QColor(Qt::black), options.strikeThickness));
        painter->drawLine(QPointF(x, middle), QPointF(x + width, middle));
        painter->restore();
    });
}

void RichTextFramesetter::handOverTo(QThread* thread) {
    // A cut line is drawn from a layout of its own; the receiving thread makes it again if asked.
    std::erase_if(m_cache,
                  [](const CachedFrame& cached) { return cached.frame->m_truncatedLayout != nullptr; });
    for (const CachedFrame& cached : m_cache) {
        RichTextFrame::LaidOutLines& laidOut = *cached.frame->m_laidOut;
        laidOut.layouts.clear();
        laidOut.sources.clear();
        laidOut.handedOver = true;
    }
    m_document->moveToThread(thread);
}

RichTextFramesetter::RichTextFramesetter(RichAttributedString text)
    : m_document(std::make_shared<RichTextDocument>(std::move(text))) {}

RichTextFramesetter::~RichTextFramesetter() = default;

const RichAttributedString& RichTextFramesetter::attributedString() const {
    return m_document->text();
}

QSizeF RichTextFramesetter::suggestFrameSize(TextRange range, QSizeF constraints) const {
    return createFrame(range, QRectF(QPointF(0, 0), constraints))->usedSize();
}

std::shared_ptr<const RichTextFrame>
RichTextFramesetter::createFrame(TextRange range, const QRectF& rect,
                                 const RichTextFrameOptions& options) const {
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->range == range && it->rect == rect && it->options == options) {
            std::rotate(m_cache.begin(), it, it + 1);
            return m_cache.front().frame;
        }
    }
    const auto remember = [this, range, rect, options](std::shared_ptr<RichTextFrame> made) {
        m_cache.insert(m_cache.begin(), CachedFrame{range, rect, options, made});
        if (m_cache.size() > kCachedFrames) {
            m_cache.pop_back();
        }
        return made;
    };
    auto frame = std::shared_ptr<RichTextFrame>(new RichTextFrame());
    frame->m_document = m_document;
    frame->m_range = range;
    frame->m_rect = rect;
    frame->m_options = options;
    // A measure at an unbounded height is what a label then draws in a rectangle just its height.
    for (const CachedFrame& cached : m_cache) {
        if (cached.range == range && cached.frame->servesTallerRect(rect, options)) {
            frame->m_laidOut = cached.frame->m_laidOut;
            frame->m_drawnLines = int(frame->lines().size());
            return remember(frame);
        }
    }
    frame->m_laidOut = std::make_shared<RichTextFrame::LaidOutLines>();
    RichTextFrame::LaidOutLines& laidOut = *frame->m_laidOut;
    laidOut.width = rect.width();

    const RichAttributedString& text = m_document->text();
    const QString& string = text.string();
    const double width = rect.width();
    double top = 0;
    bool full = false;
    for (QTextBlock block = m_document->document().begin(); block.isValid() && !full; block = block.next()) {
        const qsizetype blockStart = block.position();
        const qsizetype blockEnd = blockStart + block.length() - 1; // without its separator
        const bool hasSeparator = blockEnd < string.size();
        if (blockEnd + (hasSeparator ? 1 : 0) <= range.location) {
            continue;
        }
        if (blockStart >= range.end() || (blockStart == string.size() && blockStart > 0)) {
            break; // past the range, or the empty paragraph after a final newline
        }
        const ParagraphStyle style = m_document->paragraphStyleAt(blockStart);
        auto layout = std::make_unique<QTextLayout>(block);
        const QString blockText = block.text();
        QTextOption option;
        option.setWrapMode(wrapMode(style.lineBreakMode));
        if (!blockText.isEmpty()) {
            // What the automatic direction would find, found once: left to its own means, Qt
            // looks for the first strong character again at each query of a line.
            option.setTextDirection(blockText.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        }
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const LineFitter fitter(blockText, option);
        layout->beginLayout();
        const int layoutIndex = int(laidOut.layouts.size());
        const bool rightToLeft = option.textDirection() == Qt::RightToLeft;
        bool firstLine = true;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            const double indent = firstLine ? style.firstLineHeadIndent : 0;
            firstLine = false;
            fitter.fit(*layout, line, std::max(0.0, width - indent));
            TextRange lineRange{blockStart + line.textStart(), line.textLength()};
            if (lineRange.end() == blockEnd && hasSeparator) {
                ++lineRange.length;
            }
            if (lineRange.location >= range.end()) {
                full = true;
                break;
            }
            const double height = lineBoxHeight(line.ascent() + line.descent(), style);
            if (top + height > rect.height() + kFitTolerance) {
                full = true;
                break;
            }
            const double baseline = top + height - line.descent();
            line.setPosition(QPointF(indent, baseline - line.ascent()));
            RichTextLine model;
            model.range = lineRange;
            model.origin = QPointF(indent, baseline);
            model.width = line.naturalTextWidth();
            model.ascent = line.ascent();
            model.descent = line.descent();
            model.top = top;
            model.height = height;
            model.penOffset = std::max(0.0, (width - indent - model.width) * options.flush);
            model.runs = lineRuns(*m_document, line, blockStart, lineRange);
            if (lineRange.end() > range.location) {
                laidOut.sources.emplace_back(layoutIndex, line.lineNumber());
                laidOut.lines.push_back(std::move(model));
                laidOut.shaping.push_back(
                    {line.textLength(), line.textStart(),
                     blockStart + line.textStart() + line.textLength() >= blockEnd, rightToLeft,
                     option.wrapMode() != QTextOption::NoWrap, line.cursorToX(line.textStart()) - line.x(),
                     line.naturalTextRect().left() - line.x(), line.naturalTextRect().right() - line.x(),
                     hasRightToLeft(QStringView(string).mid(lineRange.location, line.textLength()))});
                top += height + style.lineSpacing;
            }
        }
        layout->endLayout();
        laidOut.layouts.push_back(std::move(layout));
    }

    const int lineCount = int(laidOut.lines.size());
    frame->m_drawnLines = options.numberOfLines > 0 ? std::min(options.numberOfLines, lineCount) : lineCount;

    if (options.truncation && isTruncating(*options.truncation) && frame->m_drawnLines > 0) {
        const int last = frame->m_drawnLines - 1;
        const RichTextLine& line = laidOut.lines[std::size_t(last)];
        if (line.range.length > 0 && line.range.end() < range.end()) {
            const LineBreakMode mode =
                frame->m_drawnLines == 1 ? *options.truncation : LineBreakMode::TruncatingTail;
            qsizetype cut = line.range.end() - 1;
            if (mode == LineBreakMode::TruncatingHead) {
                cut = line.range.location;
            } else if (mode == LineBreakMode::TruncatingMiddle) {
                cut = line.range.location + line.range.length / 2;
            }
            RichAttributedString token;
            if (options.truncationToken) {
                token = *options.truncationToken;
            } else {
                token = RichAttributedString(options.tokenString, options.tokenAttributes.isEmpty()
                                                                      ? text.attributesAt(cut)
                                                                      : options.tokenAttributes);
            }
            RichAttributedString lineText = text.attributedSubstring(line.range);
            if (lineText.string().endsWith(QLatin1Char('\n'))) {
                lineText.deleteCharacters({lineText.length() - 1, 1});
            }
            const qsizetype appendedAt = lineText.length();
            lineText.append(token);
            RichTextTruncation truncation;
            truncation.lineIndex = last;
            truncation.replacedRange = line.range;
            truncation.tokenRange = {appendedAt, token.length()};
            truncation.text = truncateToWidth(lineText, width, mode, token, &truncation.tokenRange);
            if (truncation.text.isEmpty()) {
                truncation.text = token;
                truncation.tokenRange = token.fullRange();
            }
            auto document = std::make_shared<RichTextDocument>(truncation.text);
            auto layout = std::make_unique<QTextLayout>(document->document().begin());
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            layout->setTextOption(option);
            layout->beginLayout();
            QTextLine qtLine = layout->createLine();
            qtLine.setLineWidth(RichTextFramesetter::kUnbounded);
            qtLine.setPosition(QPointF(0, 0));
            layout->endLayout();
            RichTextLine model;
            model.range = truncation.text.fullRange();
            model.origin = line.origin;
            model.width = qtLine.naturalTextWidth();
            model.ascent = qtLine.ascent();
            model.descent = qtLine.descent();
            model.top = line.top;
            model.height = line.height;
            model.penOffset = std::max(0.0, (width - line.origin.x() - model.width) * options.flush);
            model.runs = lineRuns(*document, qtLine, 0, model.range);
            truncation.line = std::move(model);
            frame->m_truncation = std::move(truncation);
            frame->m_truncatedDocument = std::move(document);
            frame->m_truncatedLayout = std::move(layout);
        }
    }

    return remember(frame);
}
