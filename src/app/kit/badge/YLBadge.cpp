#include "YLBadge.h"

#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr double kMinSide = 14;
constexpr double kPaddingFactor = 0.375;
} // namespace

YLBadge::YLBadge(QWidget* parent) : YLBadge(QRect(0, 0, 10, 10), parent) {}

YLBadge::YLBadge(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setup();
}

void YLBadge::setup() {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_font = UIFontCustomFont::systemFontOfSize(10);
    m_badgeLabel = new QLabel(this);
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    // A style sheet on a superview must not paint over the badge's shape.
    m_badgeLabel->setStyleSheet(QStringLiteral("background: transparent"));
    m_badgeLabel->setFont(m_font);
    m_badgeLabel->setGeometry(0, 0, width(), height());
    setTextColor(m_textColor);
    m_shapeRect = QRectF(0, 0, width(), height());
}

void YLBadge::setText(const QString& text) {
    QString shown = text;
    if (text.size() > m_maxDigit && isPureInt(text)) {
        shown = QStringLiteral("%1+").arg(qint64(std::pow(10.0, m_maxDigit)) - 1);
    }
    m_text = shown;
    m_badgeLabel->setText(shown);
    adjustBadgeFrameIfNeeded();
}

void YLBadge::setTextColor(const QColor& color) {
    m_textColor = color;
    QPalette p = m_badgeLabel->palette();
    p.setColor(QPalette::WindowText, color);
    m_badgeLabel->setPalette(p);
}

void YLBadge::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    updateShapeLayer();
}

double YLBadge::cornerRadius() const {
    return std::abs(m_cornerRadius + 1) < 0.001 ? height() / 2.0 : m_cornerRadius;
}

void YLBadge::setAlignment(qint64 alignment) {
    m_alignment = alignment;
    adjustBadgeFrameIfNeeded();
}

void YLBadge::setOffset(QPointF offset) {
    m_offset = offset;
    adjustBadgeFrameIfNeeded();
}

void YLBadge::setMaxWidth(double width) {
    m_maxWidth = width;
    adjustBadgeFrameIfNeeded();
}

void YLBadge::setBorderWidth(double width) {
    m_borderWidth = width;
    update();
}

void YLBadge::setBorderColor(const QColor& color) {
    m_borderColor = color;
    update();
}

void YLBadge::setRelativeRect(const QRectF& rect) {
    m_relativeRect = rect;
    adjustBadgeFrameIfNeeded();
}

void YLBadge::setBackgroundColor(const QColor& color) {
    m_badgeColor = color;
    update();
}

void YLBadge::layoutIfNeeded() {
    m_needAjustFrame = true;
    adjustBadgeFrameIfNeeded();
}

void YLBadge::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_needAjustFrame) {
        layoutIfNeeded();
    }
}

QSizeF YLBadge::sizeForString(const QString& text, bool autoPadding) const {
    const QFontMetricsF metrics(m_font);
    QSizeF size = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, text).size();
    if (text.isEmpty()) {
        size.setWidth(0);
    }
    if (autoPadding) {
        size.setWidth(size.width() + 2 * kPaddingFactor * m_font.pixelSize());
    }
    return size;
}

bool YLBadge::isPureInt(const QString& text) {
    // Leading white space, an optional sign, then digits up to the very end.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

void YLBadge::adjustBadgeFrameIfNeeded() {
    if (!m_needAjustFrame) {
        return;
    }
    double w = width();
    double h = height();
    if (!m_text.isEmpty()) {
        w = std::min(std::max({w, kMinSide, sizeForString(m_text, true).width()}), m_maxWidth);
        h = std::max(h, kMinSide);
    }
    QRectF reference = m_relativeRect;
    if (reference.isEmpty()) {
        reference = parentWidget() ? QRectF(QPointF(0, 0), parentWidget()->size()) : QRectF();
    }
    QPointF origin = pos();
    auto centredOn = [&](QPointF p) {
        return QPointF(p.x() - w / 2 + m_offset.x(), p.y() - h / 2 + m_offset.y());
    };
    switch (m_alignment) {
    case 0:
        origin = {reference.right() - 8, reference.top() - 3};
        break;
    case 1:
        origin = centredOn(reference.topLeft());
        break;
    case 2:
        origin = centredOn({reference.center().x(), reference.top()});
        break;
    case 3:
        origin = centredOn(reference.topRight());
        break;
    case 4:
        origin = centredOn({reference.left(), reference.center().y()});
        break;
    case 5:
        origin = centredOn({reference.right(), reference.center().y()});
        break;
    case 6:
        origin = centredOn(reference.bottomLeft());
        break;
    case 7:
        origin = centredOn({reference.center().x(), reference.bottom()});
        break;
    case 8:
        origin = centredOn(reference.bottomRight());
        break;
    default:
        break;
    }
    setGeometry(QRectF(origin, QSizeF(w, h)).toRect());
    m_badgeLabel->setGeometry(0, 0, int(w), int(h));
    updateShapeLayer();
}

void YLBadge::updateShapeLayer() {
    const QRectF target(0, 0, width(), height());
    if (m_animateWhenChanged && m_animationDuration > 0 && !m_shapeRect.isEmpty() && m_shapeRect != target) {
        UIView::animate(m_animationDuration, 0, UIViewAnimationCurve::Linear,
                        [&] { UIView::setAnimatedProperty(this, "shapeRect", target); });
    } else {
        setShapeRect(target);
    }
    update();
}

void YLBadge::setShapeRect(const QRectF& rect) {
    m_shapeRect = rect;
    update();
}

void YLBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(cornerRadius(), std::min(m_shapeRect.width(), m_shapeRect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(m_shapeRect, radius, radius);
    painter.fillPath(path, m_badgeColor);
    if (m_borderWidth > 0) {
        painter.strokePath(path, QPen(m_borderColor, m_borderWidth));
    }
}
