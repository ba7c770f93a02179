#pragma once

#include "RichAttributedString.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;
class QTextLine;
class QThread;
class RichTextDocument;

// A piece of a line with one set of attributes. Geometry is relative to the line's origin:
// x from the start of the line, ascent above and descent below the baseline.
struct RichTextRun {
    TextRange range; // in the string the line was laid out from
    TextAttributes attributes;
    double x = 0;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    bool rightToLeft = false;
    [[nodiscard]] std::optional<TextAttachment> attachment() const;
};

// One laid-out line. Frame coordinates: origin at the top left of the frame's rectangle, y down.
struct RichTextLine {
    TextRange range;      // characters of the line, a trailing newline included
    QPointF origin;       // start of the baseline, before the alignment offset (penOffset)
    double penOffset = 0; // added to x by the frame's alignment
    double width = 0;     // typographic width, trailing white space excluded
    double ascent = 0;
    double descent = 0;
    double top = 0; // the line box, taller than ascent + descent when the paragraph asks
    double height = 0;
    std::vector<RichTextRun> runs;

    // Where the text starts once aligned (frame coordinates).
    [[nodiscard]] QPointF drawOrigin() const { return {origin.x() + penOffset, origin.y()}; }
};

// The last drawn line of a frame after truncation: its own text (the line's characters, a trailing
// newline dropped, the token appended, then shortened to fit with the token) laid out as one line.
struct RichTextTruncation {
    int lineIndex = 0;
    RichAttributedString text;
    TextRange tokenRange;    // where the truncating token sits in text
    TextRange replacedRange; // the original line's range it stands for
    RichTextLine line;       // runs index into text
};

// How a frame places and cuts its lines.
struct RichTextFrameOptions {
    // 0: every line that fits the rectangle's height; else at most this many are drawn.
    int numberOfLines = 0;
    // Horizontal placement of each line within the width: 0 left, 0.5 centre, 1 right.
    double flush = 0;
    // Truncation of the last drawn line when text remains after it.
    std::optional<LineBreakMode> truncation;
    // The token; absent: tokenString with the attributes of the text where it is cut.
    std::optional<RichAttributedString> truncationToken;
    QString tokenString = QStringLiteral("\u2026");
    TextAttributes tokenAttributes; // used with tokenString when not empty
    friend bool operator==(const RichTextFrameOptions&, const RichTextFrameOptions&) = default;
};

// What drawing adds on top of the lines.
struct RichTextDrawOptions {
    UIEdgeInsets backgroundEdgeInset{0, -1, 0, -1};
    double strikeThickness = 1;
    // What the pass shows, in the painter's coordinates (a paint event's rectangle): lines that
    // cannot reach it are left out. Absent: the painter's own clip, else every line.
    std::optional<QRectF> exposed;
};

// The one layout model of a text in a rectangle: the label measures, draws, hit-tests and exposes
// links to accessibility from the same frame, so what is measured is what is drawn.
class RichTextFrame {
public:
    ~RichTextFrame();

    [[nodiscard]] const RichAttributedString& attributedString() const;
    [[nodiscard]] TextRange range() const { return m_range; }
    [[nodiscard]] QRectF rect() const { return m_rect; }
    [[nodiscard]] const RichTextFrameOptions& options() const { return m_options; }
    // Every line that fits the rectangle (backgrounds and strikes are drawn for all of them).
    [[nodiscard]] const std::vector<RichTextLine>& lines() const;
    // The lines drawn: numberOfLines of them at most.
    [[nodiscard]] int drawnLineCount() const { return m_drawnLines; }
    [[nodiscard]] const std::optional<RichTextTruncation>& truncation() const { return m_truncation; }
    // End of the characters the frame shows (before truncation).
    [[nodiscard]] qsizetype visibleEnd() const;
    // Width of the widest line (with its indent) and the bottom of the last line.
    [[nodiscard]] QSizeF usedSize() const;
    // Whether each line is shaped alone when it is first drawn: a frame laid out on another thread.
    [[nodiscard]] bool shapesLinesOnDemand() const;

    // The character at a point in frame coordinates of one line, or TextRange::kNotFound; x
    // is taken from the aligned line start, y relative to the baseline.
    [[nodiscard]] qsizetype stringIndexForPosition(int lineIndex, QPointF linePosition) const;
    // The x (from the aligned line start) of the caret before a character of the line.
    [[nodiscard]] double offsetForStringIndex(int lineIndex, qsizetype index) const;
    // The rectangle (frame coordinates) that a range covers on the drawn lines; empty if none.
    [[nodiscard]] QRectF boundingRectForRange(TextRange range) const;

    // The lines [first, last) whose drawing may reach into a rectangle of frame coordinates;
    // drawing leaves out the others, so a long text costs only the lines a clip lets through.
    [[nodiscard]] std::pair<int, int> linesMeeting(const QRectF& rect) const;

    // Draws backgrounds, the drawn lines (the truncated one in place of its line) and strike
    // lines, with the frame's top left at topLeft.
    void draw(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options = {}) const;
    void drawBackgrounds(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options) const;
    void drawLines(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options) const;
    void drawStrikes(QPainter* painter, QPointF topLeft, const RichTextDrawOptions& options) const;

private:
    friend class RichTextFramesetter;
    struct LaidOutLines;
    RichTextFrame() = default;

    // Whether every line of the range is drawn, none cut short, so the same lines serve any
    // rectangle of the same width that is tall enough for them.
    [[nodiscard]] bool servesTallerRect(const QRectF& rect, const RichTextFrameOptions& options) const;
    // The Qt line a line is drawn and hit-tested with, placed as the frame places it.
    [[nodiscard]] QTextLine shapedLine(int lineIndex) const;

    std::shared_ptr<const RichTextDocument> m_document;
    TextRange m_range;
    QRectF m_rect;
    RichTextFrameOptions m_options;
    // Shared by the frames that show the same lines in rectangles of other heights.
    std::shared_ptr<LaidOutLines> m_laidOut;
    std::shared_ptr<const RichTextDocument> m_truncatedDocument; // outlives the layout made from it
    std::unique_ptr<QTextLayout> m_truncatedLayout;
    std::optional<RichTextTruncation> m_truncation;
    int m_drawnLines = 0;
};

// Lays out one attributed text: builds the shaped document once and hands out frames for any
// rectangle, remembering the last few so that measuring again at the same width is free.
class RichTextFramesetter {
public:
    static constexpr double kUnbounded = 100000;
    // A height no text reaches: a measure of any length stays whole below it, and a line's place
    // (26.6 fixed point in Qt's layout) still holds it.
    static constexpr double kUnboundedHeight = 16'000'000;

    explicit RichTextFramesetter(RichAttributedString text);
    ~RichTextFramesetter();
    RichTextFramesetter(const RichTextFramesetter&) = delete;
    RichTextFramesetter& operator=(const RichTextFramesetter&) = delete;

    [[nodiscard]] const RichAttributedString& attributedString() const;
    [[nodiscard]] std::shared_ptr<const RichTextFrame>
    createFrame(TextRange range, const QRectF& rect, const RichTextFrameOptions& options = {}) const;
    // The size the characters of range take within the constraints (not rounded).
    [[nodiscard]] QSizeF suggestFrameSize(TextRange range, QSizeF constraints) const;

    // Readies a framesetter laid out on one thread (a worker) to be drawn on another: its frames
    // let go of their Qt layouts, which belong to the thread that made them, and keep their lines;
    // the thread that draws them shapes each line when it first draws or hit-tests it, so a long
    // text costs that thread only the lines it shows. Called on the thread that made it, before
    // it is handed over; afterwards only the receiving thread uses it.
    void handOverTo(QThread* thread);

private:
    std::shared_ptr<RichTextDocument> m_document;
    struct CachedFrame {
        TextRange range;
        QRectF rect;
        RichTextFrameOptions options;
        std::shared_ptr<RichTextFrame> frame;
    };
    mutable std::vector<CachedFrame> m_cache; // most recent first
};
