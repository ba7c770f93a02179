#pragma once

#include <QSizeF>
#include <QString>

#include <memory>

// One tile of the feedback form's picture row: a chosen picture's file, or the add tile.
struct RVChargebackImageItem {
    bool isDefalut = false; // the add tile
    QString filename;
    QString filepath; // empty for the add tile
    QSizeF imageSize;
};
using RVChargebackImageItemPtr = std::shared_ptr<RVChargebackImageItem>;
