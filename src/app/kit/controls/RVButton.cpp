/*
 * Keeps per-state values in arrays indexed by State and draws the button from them. Setters store
 * a value and ask for a repaint, and those that can change the natural size also call
 * updateGeometry(). Painting picks each value for currentState(), with Normal as the fallback, and
 * places image and title through layoutParts(); imageRect() and titleRect() use the same method,
 * so what they report matches what is drawn.
 */
#include "RVButton.h"

#include "ImageAssets.h"
#include "ImageUtilities.h"
#include "UIAccessibility.h"
#include "UIFontCustomFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

RVButton::RVButton(QWidget* parent)
    : QAbstractButton(parent), m_titleFont(UIFontCustomFont::systemFontOfSize(15)) {
    UIAccessibility::install();
    m_titleColors[index(State::Normal)] = Qt::white;
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void RVButton::setImage(const QImage& image, State state) {
    m_images[index(state)] = image;
    updateGeometry();
    update();
}

void RVButton::setImageNamed(const QString& name, State state) {
    setImage(ImageAssets::image(name), state);
}

void RVButton::setTitle(const QString& title, State state) {
    m_titles[index(state)] = title;
    if (state == State::Normal) {
        setText(title); // accessible name and the platform's notion of the button's text
    }
    updateGeometry();
    update();
}

// Leaves text() at the title last given to setTitle(), because setText() would announce the
// change. RVCountDownButton::finish() compares against that old text to see whether its final
// title needs an announcement of its own.
void RVButton::setTitleUnannounced(const QString& title) {
    m_titles[index(State::Normal)] = title;
    updateGeometry();
    update();
}

void RVButton::setTitleColor(const QColor& color, State state) {
    m_titleColors[index(state)] = color;
    update();
}

void RVButton::setBackgroundImage(const QImage& image, State state) {
    m_backgrounds[index(state)] = image;
    update();
}

void RVButton::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    update();
}

void RVButton::setTitleFont(const QFont& font) {
    m_titleFont = font;
    updateGeometry();
    update();
}

void RVButton::setTitleEdgeInsets(const UIEdgeInsets& insets) {
    m_titleInsets = insets;
    update();
}

void RVButton::setImageEdgeInsets(const UIEdgeInsets& insets) {
    m_imageInsets = insets;
    update();
}

void RVButton::setCornerRadius(double radius) {
    m_cornerRadius = radius;
    update();
}

void RVButton::setBorder(double width, const QColor& color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void RVButton::setMissing(const QString& missing) {
    if (missing == m_missing) {
        return;
    }
    m_missing = missing;
    setAccessibleDescription(missing);
    update();
}

RVButton::State RVButton::currentState() const {
    // The missing text is tested before isDown(), so an incomplete button keeps its Disabled look
    // while pressed, although isEnabled() is still true and its clicks still arrive.
    if (!isEnabled() || !m_missing.isEmpty()) {
        return State::Disabled;
    }
    return isDown() ? State::Highlighted : State::Normal;
}

// Normal's value is returned even when it is unset itself, so callers must cope with a null image
// or title. Titles are tested for null, not for empty: an empty but non-null Highlighted title
// shows nothing while pressed, whereas a default QString() falls back to Normal's.
template <typename T> T RVButton::pick(const std::array<T, 3>& values, State state, bool (*isSet)(const T&)) {
    const T& own = values[index(state)];
    return isSet(own) ? own : values[index(State::Normal)];
}

QString RVButton::currentTitle() const {
    return pick<QString>(m_titles, currentState(), [](const QString& s) { return !s.isNull(); });
}

QImage RVButton::currentImage() const {
    return pick<QImage>(m_images, currentState(), [](const QImage& i) { return !i.isNull(); });
}

QColor RVButton::currentTitleColor() const {
    return pick<QColor>(m_titleColors, currentState(), [](const QColor& c) { return c.isValid(); });
}

QImage RVButton::currentBackgroundImage() const {
    return pick<QImage>(m_backgrounds, currentState(), [](const QImage& i) { return !i.isNull(); });
}

QSizeF RVButton::titleSize() const {
    const QString title = currentTitle();
    if (title.isEmpty()) {
        return {0, 0};
    }
    const QFontMetricsF metrics(m_titleFont);
    return {metrics.horizontalAdvance(title), metrics.height()};
}

// Centres image and title as one block, then shifts each part by its own insets. With bounds 100
// wide, an image of 20 and a title of 60, the block starts at 50 - 40 = 10, so the image spans 10
// to 30 and the title 30 to 90; a left title inset of 8 then moves the title to 34.
void RVButton::layoutParts(QRectF* imageRect, QRectF* titleRect) const {
    const QImage image = currentImage();
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
    QSizeF title = titleSize();
    const QRectF bounds(rect());
    // A title wider than the room left by the image is cut, as the platform does; insets that
    // pull the title outwards give it that much more room (a title stacked under its image has
    // the image's width as well).
    const double gained = std::max(0.0, -(m_titleInsets.left + m_titleInsets.right));
    // In a button 100 wide with an image of 30, a title of 90 is cut to 70; a left title inset of
    // -30 gains 30 and lets it keep its 90. The inner maximum stops the width going negative
    // beside an image wider than the button.
    title.setWidth(std::min(title.width(), std::max(0.0, bounds.width() - imageSize.width() + gained)));
    const double left = bounds.center().x() - (imageSize.width() + title.width()) / 2;
    const double centerY = bounds.center().y();
    *imageRect = QRectF(QPointF(left, centerY - imageSize.height() / 2), imageSize)
                     .translated((m_imageInsets.left - m_imageInsets.right) / 2,
                                 (m_imageInsets.top - m_imageInsets.bottom) / 2);
    *titleRect = QRectF(QPointF(left + imageSize.width(), centerY - title.height() / 2), title)
                     .translated((m_titleInsets.left - m_titleInsets.right) / 2,
                                 (m_titleInsets.top - m_titleInsets.bottom) / 2);
}

QRectF RVButton::imageRect() const {
    QRectF image;
    QRectF title;
    layoutParts(&image, &title);
    return image;
}

QRectF RVButton::titleRect() const {
    QRectF image;
    QRectF title;
    layoutParts(&image, &title);
    return title;
}

// Insets are not counted, so a gap they open does not widen the hint, and their setters need no
// updateGeometry().
QSize RVButton::sizeHint() const {
    const QImage image = currentImage();
    const QSizeF imageSize = image.isNull() ? QSizeF(0, 0) : image.deviceIndependentSize();
    const QSizeF title = titleSize();
    return QSizeF(imageSize.width() + title.width(), std::max(imageSize.height(), title.height()))
        .toSize()
        .expandedTo(QSize(1, 1));
}

void RVButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    }
    if (m_backgroundColor.alpha() > 0) {
        painter.fillRect(bounds, m_backgroundColor);
    }
    const QImage background = currentBackgroundImage();
    if (!background.isNull()) {
        painter.drawImage(bounds, background);
    }
    QRectF imageArea;
    QRectF titleArea;
    layoutParts(&imageArea, &titleArea);
    const QImage image = currentImage();
    if (!image.isNull()) {
        painter.drawImage(imageArea, image);
    }
    const QString title = currentTitle();
    if (!title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(currentTitleColor());
        // Half a pixel of slack keeps a title that exactly fits from being elided through
        // rounding.
        const QString shown =
            QFontMetricsF(m_titleFont).elidedText(title, Qt::ElideRight, titleArea.width() + 0.5);
        painter.drawText(titleArea, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    if (m_borderWidth > 0) {
        // The clip is dropped so that it cannot trim the stroke's outer edge. A pen is centred on
        // its path, so a border 2 wide is inset by 1 and stays inside the bounds.
        painter.setClipping(false);
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        const double half = m_borderWidth / 2;
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), m_cornerRadius, m_cornerRadius);
    }
}

QImage RVButton::imageWithColor(const QColor& color, QSize size) {
    return image_utilities::imageWithColor(color, size);
}
