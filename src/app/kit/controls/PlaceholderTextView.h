#pragma once

#include <QColor>
#include <QPlainTextEdit>

#include <functional>

// A text view that shows a grey placeholder while it is empty and not being edited. The
// placeholder is drawn over the view, never put into its document, so text() is always exactly
// what the user typed, even when that equals the placeholder.
class PlaceholderTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlaceholderTextView(QWidget* parent = nullptr);

    // The colour of real text; applied when editing begins.
    void setTextColor(const QColor& color) { m_textColor = color; }
    [[nodiscard]] QColor textColor() const { return m_textColor; }

    void setPlaceholder(const QString& placeholder);
    [[nodiscard]] QString placeholder() const { return m_placeholder; }
    // Replaces the placeholder and shows it at once, whatever the view held (its text is dropped).
    void setChangePlaceholder(const QString& text);
    void setChangePlaceholder(const QString& text, const QColor& color);
    // Content inset at the top and the bottom.
    void setTopEdge(double edge);
    [[nodiscard]] double topEdge() const { return m_topEdge; }
    // Called with the location of a single click or tap in the view.
    void setTapPoint(std::function<void(QPointF)> tapPoint) { m_tapPoint = std::move(tapPoint); }

    [[nodiscard]] QString text() const { return toPlainText(); }
    void setText(const QString& text);
    [[nodiscard]] bool isShowingPlaceholder() const { return m_showingPlaceholder; }
    [[nodiscard]] QColor displayedTextColor() const;

    // What the view's own begin- and end-editing notifications run (focus in and out).
    void beginEditing();
    void endEditing();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void nameAfterPlaceholder();
    void applyTextColor(const QColor& color);

    QColor m_textColor = Qt::black;
    QString m_placeholder;
    QString m_placeholderName;
    QColor m_placeholderColor;
    double m_topEdge = 0;
    bool m_showingPlaceholder = false;
    QPointF m_pressPoint;
    std::function<void(QPointF)> m_tapPoint;
};
