#pragma once

#include "WQPencilBrust.h"

// The pencil's strokes, clearing what they cover on the drawing layer whatever the colour.
class WQEraserBrust : public WQPencilBrust {
protected:
    void configureContext(QPainter& context, QPainterPath& path) override;
};
