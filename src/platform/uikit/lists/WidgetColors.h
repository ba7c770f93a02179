#pragma once

#include <QColor>

class QLabel;
class QWidget;

// Small colour helpers shared by the list views.

// Fills the widget's background with the colour; a clear colour turns the fill off.
void setFillColor(QWidget* widget, const QColor& color);
// A label of the given pixel size and text colour.
QLabel* makeLabel(QWidget* parent, int pixelSize, const QColor& color);
// Gives an existing label that pixel size and text colour.
void setLabelLook(QLabel* label, int pixelSize, const QColor& color);
