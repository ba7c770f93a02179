/*
 * Sets fill, text colour and pixel size by changing a copy of the widget's own palette or font and
 * putting it back, so the other roles and font attributes are kept.
 */
#include "WidgetColors.h"

#include "CachedTextLabel.h"

#include <QLabel>

void setFillColor(QWidget* widget, const QColor& color) {
    // Only an alpha of 0 turns the fill off.
    widget->setAutoFillBackground(color.alpha() > 0);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color) {
    auto* label = new CachedTextLabel(parent);
    setLabelLook(label, pixelSize, color);
    return label;
}

void setLabelLook(QLabel* label, int pixelSize, const QColor& color) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
