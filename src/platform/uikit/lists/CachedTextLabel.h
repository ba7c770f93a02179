#pragma once

#include <QFont>
#include <QLabel>
#include <QTextLayout>

// A label that keeps its shaped text between paints. A plain QLabel lays out and shapes its
// text on every paint, which is most of what a list row costs while it scrolls. Plain,
// single-line, left-to-right text is drawn from a layout kept until the text or font
// changes, placed exactly as QLabel places it; anything else (rich text, wrapping, pictures,
// style sheets, frames, a disabled label) is left to QLabel.
class CachedTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit CachedTextLabel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] bool drawsItself() const;
    const QTextLine& lineFor(const QFont& font, int dpi);

    QTextLayout m_layout;
    QTextLine m_line;
    QString m_layoutText;
    QFont m_layoutFont;
    int m_layoutDpi = 0;
};
