/*
 * Draws a dark button by giving RVButton one gradient image for Normal and Highlighted and a flat
 * grey for Disabled. The images are made once, at the first show or the first resize while
 * visible, and are stretched to any later size.
 */
#include "RVBlackGradientButton.h"

#include "RVGradientButton.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

RVBlackGradientButton::RVBlackGradientButton(QWidget* parent) : RVButton(parent) {
    setTitleColor(UIColorXXKit::textDarkGrayColor(), State::Disabled);
    setTitleColor(Qt::white, State::Normal);
    setTitleColor(UIColorXXKit::colorWithHexString(QStringLiteral("999999")), State::Highlighted);
    setTitleFont(UIFontCustomFont::systemFontOfSize(16));
}

void RVBlackGradientButton::configBackgroundImage() {
    if (m_isConfigImage) {
        return;
    }
    m_isConfigImage = true;
    // The stops leave the left half flat and blend only in the right half: on a button 200 wide
    // the first colour holds up to x = 100 and the second is reached at x = 200.
    const QImage gradient =
        RVGradientButton::createImageWithSize(size(),
                                              {UIColorXXKit::colorWithHexString(QStringLiteral("3C3B40")),
                                               UIColorXXKit::colorWithHexString(QStringLiteral("29282E"))},
                                              {0.5, 1.0}, 2);
    setBackgroundImage(gradient, State::Normal);
    setBackgroundImage(gradient, State::Highlighted);
    setBackgroundImage(imageWithColor(UIColorXXKit::colorWithHexString(QStringLiteral("E0E0E0"))),
                       State::Disabled);
}

void RVBlackGradientButton::resizeEvent(QResizeEvent* event) {
    RVButton::resizeEvent(event);
    if (isVisible()) {
        configBackgroundImage();
    }
}

void RVBlackGradientButton::showEvent(QShowEvent* event) {
    RVButton::showEvent(event);
    configBackgroundImage();
}
