#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;
class QTextLayout;

// Text in runs, each with its own font, colour and strike-through (whose colour and thickness
// are the run's own, not the text's), plus line spacing for the whole text. A run without a font
// or a colour takes the base that the drawing label gives. Measuring and drawing share one
// line-breaking pass, so the size measured is the size drawn.
class AttributedString {
public:
    struct Strike {
        QColor color;
        double thickness = 1.0;
    };
    struct Run {
        QString text;
        std::optional<QFont> font;
        std::optional<QColor> color;
        std::optional<Strike> strike;
    };
    struct Base {
        QFont font;
        QColor color = Qt::black;
        Qt::Alignment alignment = Qt::AlignLeft;
        int maximumLines = 0; // 0: any number
    };

    AttributedString() = default;
    explicit AttributedString(QList<Run> runs, double lineSpacing = 0)
        : m_runs(std::move(runs)), m_lineSpacing(lineSpacing) {}

    [[nodiscard]] const QList<Run>& runs() const { return m_runs; }
    [[nodiscard]] double lineSpacing() const { return m_lineSpacing; }
    [[nodiscard]] QString string() const;
    [[nodiscard]] bool isEmpty() const { return string().isEmpty(); }

    // The size the text takes within the width (a width of 0 or less: one unbroken line).
    [[nodiscard]] QSizeF boundingSize(double width, const Base& base) const;
    // Draws the text from the top of rect, wrapped to its width.
    void draw(QPainter* painter, const QRectF& rect, const Base& base) const;

private:
    struct Layout;
    [[nodiscard]] std::unique_ptr<Layout> layout(double width, const Base& base) const;

    QList<Run> m_runs;
    double m_lineSpacing = 0;
};

// Builds an AttributedString run by run: append() starts a run, the calls after it style that run.
//   AttributedStringBuilder().append("¥").font(small).append("12").font(large).build()
class AttributedStringBuilder {
public:
    AttributedStringBuilder& append(const QString& text);
    AttributedStringBuilder& font(const QFont& font);
    AttributedStringBuilder& color(const QColor& color);
    AttributedStringBuilder& strikethrough(const QColor& color, double thickness = 1.0);
    AttributedStringBuilder& lineSpacing(double spacing);
    [[nodiscard]] AttributedString build() const { return AttributedString(m_runs, m_lineSpacing); }

private:
    QList<AttributedString::Run> m_runs;
    double m_lineSpacing = 0;
};
