/*
 * Lays a line widget over a view as its child, so Qt deletes it with the view.
 */
#include "UIViewDashLine.h"

#include "DashLineLayer.h"

#include <cmath>

void drawDashLine(QWidget* view, double thickness, double lineSpacing, const QColor& lineColor,
                  int dashLineType) {
    if (!view) {
        return;
    }
    auto* layer = new DashLineLayer(view, thickness, std::trunc(lineSpacing), lineColor);
    const QSizeF size = view->size();
    // The layer is the view's size, positioned by its centre.
    const QPointF centre = dashLineType != 0 ? QPointF(size.width() / 2, 0) : QPointF(0, size.height() / 2);
    // For a 100 x 40 view and type 1 the box starts at (0, -20). Fractional edges are rounded
    // outwards.
    layer->setGeometry(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size).toAlignedRect());
    // A child added to a view already on screen stays hidden until shown.
    layer->show();
}
