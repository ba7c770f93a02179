/*
 * Takes the pencil's setup, then switches to Clear mode, making stroked pixels transparent.
 */
#include "WQEraserBrust.h"

#include <QPainter>

void WQEraserBrust::configureContext(QPainter& context, QPainterPath& path) {
    WQPencilBrust::configureContext(context, path);
    context.setCompositionMode(QPainter::CompositionMode_Clear);
}
