/*
 * Gives the button solid per-state backgrounds and its corner radius once, at the first show or
 * resize while visible, and offers the gradient painter that RVBlackGradientButton uses for its
 * own backgrounds. Backgrounds, border and radius set through RVButton before that moment are
 * overwritten by configBackgroundImage().
 */
#include "RVGradientButton.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QResizeEvent>

RVGradientButton::RVGradientButton(QWidget* parent) : RVButton(parent) {
    setTitleColor(UIColorXXKit::textDarkGrayColor(), State::Disabled);
    setTitleColor(Qt::white, State::Normal);
    setTitleColor(Qt::white, State::Highlighted);
    setTitleFont(UIFontCustomFont::systemFontOfSize(16));
}

void RVGradientButton::configBackgroundImage() {
    if (m_isConfigImage) {
        return;
    }
    m_isConfigImage = true;
    setBackgroundImage(imageWithColor(UIColorXXKit::buttonDisableBackgroundColor()), State::Disabled);
    setBackgroundImage(imageWithColor(UIColorXXKit::buttonNormalBackgroundColor()), State::Normal);
    setBackgroundImage(imageWithColor(UIColorXXKit::buttonHighlightedBackgroundColor()), State::Highlighted);
    setBorder(0, Qt::transparent);
    // A button 44 high gets a radius of 22 here and keeps it if its height changes later.
    setCornerRadius(m_mCornerRadius > 0 ? m_mCornerRadius : height() / 2.0);
}

void RVGradientButton::resizeEvent(QResizeEvent* event) {
    RVButton::resizeEvent(event);
    // Sizes given before the button is visible are skipped, since the first one would fix the
    // radius for good.
    if (isVisible()) {
        configBackgroundImage();
    }
}

void RVGradientButton::showEvent(QShowEvent* event) {
    RVButton::showEvent(event);
    configBackgroundImage();
}

QImage RVGradientButton::createImageWithSize(QSize size, const QList<QColor>& gradientColors,
                                             const QList<double>& percentage, int gradientType) {
    // The image is at least 1 by 1 because a QImage of zero size is null and cannot be painted on.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::black);
    if (gradientColors.isEmpty()) {
        return image;
    }
    const double w = size.width();
    const double h = size.height();
    QPointF start(0, 0);
    QPointF end(w, h);
    switch (gradientType) {
    case 1:
        start = {w / 2, 0}, end = {w / 2, h};
        break;
    case 2:
        start = {0, h / 2}, end = {w, h / 2};
        break;
    case 4:
        start = {0, h}, end = {w, 0};
        break;
    default:
        break;
    }
    QLinearGradient gradient(start, end);
    gradient.setSpread(QGradient::PadSpread); // the end colours extend beyond both ends
    const qsizetype count = gradientColors.size();
    for (qsizetype i = 0; i < count; ++i) {
        // Three colours with only {0.2} given get stops at 0.2, 0.5 and 1.0. A single colour takes
        // 0, which also avoids dividing by zero.
        const double evenly = count == 1 ? 0.0 : double(i) / double(count - 1);
        const double location = i < percentage.size() ? percentage.at(i) : evenly;
        gradient.setColorAt(std::clamp(location, 0.0, 1.0), gradientColors.at(i));
    }
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, w, h), gradient);
    return image;
}
