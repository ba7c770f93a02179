#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// ImageDataType's HEIC decoding through libheif, inside the codecs module.
class HeifPictureDecoder {
public:
    // The primary picture; null with the reason in `warning` when it does not decode.
    [[nodiscard]] static QImage decode(const QByteArray& data, QString* warning);
};
