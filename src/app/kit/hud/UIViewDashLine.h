#pragma once

#include <QColor>

class QWidget;

// Adds one dashed line over the view (dash and gap both the spacing, truncated to whole
// points). A type other than 0 centres the line's box on the view's top edge (horizontal
// lines); type 0 centres it on the left edge (vertical lines). Every call adds one more line.
void drawDashLine(QWidget* view, double thickness, double lineSpacing, const QColor& lineColor,
                  int dashLineType);
