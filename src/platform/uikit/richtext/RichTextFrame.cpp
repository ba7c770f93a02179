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

namespace {

constexpr double kFitTolerance = 0.01;
constexpr std::size_t kCachedFrames = 4;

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

} // namespace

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

qsizetype RichTextFrame::visibleEnd() const {
    if (m_drawnLines == 0) {
        return m_range.location;
    }
    return m_lines[std::size_t(m_drawnLines - 1)].range.end();
}

QSizeF RichTextFrame::usedSize() const {
    double width = 0;
    for (const RichTextLine& line : m_lines) {
        width = std::max(width, line.origin.x() + line.width);
    }
    const double height = m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height;
    return {width, height};
}

qsizetype RichTextFrame::stringIndexForPosition(int lineIndex, QPointF linePosition) const {
    if (lineIndex < 0 || lineIndex >= int(m_lines.size())) {
        return TextRange::kNotFound;
    }
    const auto [layoutIndex, qtLine] = m_lineSources[std::size_t(lineIndex)];
    const QTextLayout& layout = *m_layouts[std::size_t(layoutIndex)];
    const QTextLine line = layout.lineAt(qtLine);
    const qsizetype blockStart = m_lines[std::size_t(lineIndex)].range.location - line.textStart();
    const int cursor = line.xToCursor(linePosition.x() + line.x(), QTextLine::CursorBetweenCharacters);
    return blockStart + cursor;
}

double RichTextFrame::offsetForStringIndex(int lineIndex, qsizetype index) const {
    if (lineIndex < 0 || lineIndex >= int(m_lines.size())) {
        return 0;
    }
    const auto [layoutIndex, qtLine] = m_lineSources[std::size_t(lineIndex)];
    const QTextLine line = m_layouts[std::size_t(layoutIndex)]->lineAt(qtLine);
    const qsizetype blockStart = m_lines[std::size_t(lineIndex)].range.location - line.textStart();
    return line.cursorToX(int(index - blockStart)) - line.x();
}

QRectF RichTextFrame::boundingRectForRange(TextRange range) const {
    QRectF bounds;
    for (int i = 0; i < m_drawnLines; ++i) {
        const RichTextLine& line = m_lines[std::size_t(i)];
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
    const auto first = std::partition_point(m_lines.begin(), m_lines.end(), [&](const RichTextLine& line) {
        return line.top + line.height + reach(line) < rect.top();
    });
    const auto last = std::partition_point(first, m_lines.end(), [&](const RichTextLine& line) {
        return line.top - reach(line) <= rect.bottom();
    });
    return {int(first - m_lines.begin()), int(last - m_lines.begin())};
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
    const auto lines = paintedLines(*this, painter, topLeft, options, int(m_lines.size()));
    forEachLineAndRun(m_lines, lines, [&](const RichTextLine& line, const RichTextRun& run) {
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
        const RichTextLine& line = m_lines[std::size_t(i)];
        if (m_truncation && m_truncation->lineIndex == i) {
            const QTextLine truncated = m_truncatedLayout->lineAt(0);
            const QPointF origin = topLeft + m_truncation->line.drawOrigin();
            truncated.draw(painter, QPointF(origin.x() - truncated.x(),
                                            origin.y() - truncated.y() - truncated.ascent()));
            continue;
        }
        const auto [layoutIndex, qtLine] = m_lineSources[std::size_t(i)];
        m_layouts[std::size_t(layoutIndex)]->lineAt(qtLine).draw(painter,
                                                                 topLeft + QPointF(line.penOffset, 0));
    }
    painter->restore();
}

void RichTextFrame::drawStrikes(QPainter* painter, QPointF topLeft,
                                const RichTextDrawOptions& options) const {
    const auto lines = paintedLines(*this, painter, topLeft, options, int(m_lines.size()));
    forEachLineAndRun(m_lines, lines, [&](const RichTextLine& line, const RichTextRun& run) {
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
    auto frame = std::shared_ptr<RichTextFrame>(new RichTextFrame());
    frame->m_document = m_document;
    frame->m_range = range;
    frame->m_rect = rect;
    frame->m_options = options;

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
        const int layoutIndex = int(frame->m_layouts.size());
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
                frame->m_lineSources.emplace_back(layoutIndex, line.lineNumber());
                frame->m_lines.push_back(std::move(model));
                top += height + style.lineSpacing;
            }
        }
        layout->endLayout();
        frame->m_layouts.push_back(std::move(layout));
    }

    const int lineCount = int(frame->m_lines.size());
    frame->m_drawnLines = options.numberOfLines > 0 ? std::min(options.numberOfLines, lineCount) : lineCount;

    if (options.truncation && isTruncating(*options.truncation) && frame->m_drawnLines > 0) {
        const int last = frame->m_drawnLines - 1;
        const RichTextLine& line = frame->m_lines[std::size_t(last)];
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

    m_cache.insert(m_cache.begin(), CachedFrame{range, rect, options, frame});
    if (m_cache.size() > kCachedFrames) {
        m_cache.pop_back();
    }
    return frame;
}
