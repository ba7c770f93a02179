#pragma once

#include "AttributedString.h"
#include "PaintedAccessible.h"

#include <QHash>
#include <QWidget>

// A label that shows an AttributedString. Its own font and colour are the base that runs without
// them take; the text wraps to the width, up to numberOfLines (0: any number).
class AttributedLabel : public QWidget, public PaintedAccessibleSource {
    Q_OBJECT
public:
    explicit AttributedLabel(QWidget* parent = nullptr);

    void setAttributedText(const AttributedString& text);
    [[nodiscard]] const AttributedString& attributedText() const { return m_text; }
    // A plain text in the base font and colour.
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text.string(); }
    void setTextColor(const QColor& color);
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    void setAlignment(Qt::Alignment alignment);
    void setNumberOfLines(int lines);
    [[nodiscard]] int numberOfLines() const { return m_lines; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    [[nodiscard]] QString accessibleText() const override { return text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] AttributedString::Base base() const;
    // The text's size at the width, measured once per text, font and width: layouts ask for it
    // over and over, and each measuring shapes the text anew.
    [[nodiscard]] QSizeF measured(double width) const;
    void textChanged();

    AttributedString m_text;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    mutable QHash<double, QSizeF> m_measured;
};
