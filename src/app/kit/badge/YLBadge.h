#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <limits>

class QLabel;

// A small pill-shaped count or dot over a label, sized to its text and placed at one of nine
// points of a reference rectangle (by default just off the top-right corner of its superview).
class YLBadge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRectF shapeRect READ shapeRect WRITE setShapeRect)
public:
    explicit YLBadge(QWidget* parent = nullptr);
    explicit YLBadge(const QRect& frame, QWidget* parent = nullptr);

    // A number with more digits than maxDigit becomes "99+" (for the default of 2).
    void setText(const QString& text);
    [[nodiscard]] QString text() const { return m_text; }
    void setTextColor(const QColor& color);
    [[nodiscard]] QColor textColor() const { return m_textColor; }
    // Used for measuring only.
    void setFont(const QFont& font) { m_font = font; }
    [[nodiscard]] QFont font() const { return m_font; }
    // -1: half the height (a full pill or circle).
    void setCornerRadius(double radius);
    [[nodiscard]] double cornerRadius() const;
    void setAlignment(qint64 alignment);
    [[nodiscard]] qint64 alignment() const { return m_alignment; }
    void setOffset(QPointF offset);
    void setMaxWidth(double width);
    void setMaxDigit(double digits) { m_maxDigit = digits; }
    void setBorderWidth(double width);
    void setBorderColor(const QColor& color);
    // The reference rectangle in the superview's coordinates; empty: the superview's bounds.
    void setRelativeRect(const QRectF& rect);
    [[nodiscard]] QRectF relativeRect() const { return m_relativeRect; }
    void setAnimateWhenChanged(bool animate) { m_animateWhenChanged = animate; }
    void setAnimationDuration(double seconds) { m_animationDuration = seconds; }
    // The badge colour (the fill); the widget's own background stays clear.
    void setBackgroundColor(const QColor& color);
    [[nodiscard]] QColor backgroundColor() const { return m_badgeColor; }

    [[nodiscard]] bool needAjustFrame() const { return m_needAjustFrame; }
    // Frame adjustment, once the badge has been laid out.
    void adjustBadgeFrameIfNeeded();
    // Runs the first layout pass now (the platform does it before drawing).
    void layoutIfNeeded();

    [[nodiscard]] QSizeF sizeForString(const QString& text, bool autoPadding) const;
    [[nodiscard]] static bool isPureInt(const QString& text);
    [[nodiscard]] QLabel* badgeLabel() const { return m_badgeLabel; }

    // The shape drawn now (animates towards the bounds after a change).
    [[nodiscard]] QRectF shapeRect() const { return m_shapeRect; }
    void setShapeRect(const QRectF& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setup();
    void updateShapeLayer();

    QLabel* m_badgeLabel = nullptr;
    bool m_needAjustFrame = false;
    QString m_text;
    QColor m_textColor = Qt::white;
    QFont m_font;
    double m_cornerRadius = -1;
    qint64 m_alignment = 0;
    QPointF m_offset;
    bool m_animateWhenChanged = true;
    double m_animationDuration = 0.2;
    double m_maxWidth = std::numeric_limits<double>::max();
    double m_maxDigit = 2;
    double m_borderWidth = 0;
    QColor m_borderColor = Qt::white;
    QRectF m_relativeRect;
    QColor m_badgeColor = Qt::red;
    QRectF m_shapeRect;
};
