#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// When a photo was taken, from the EXIF block of a JPEG (or a bare TIFF): the original date,
// else the digitised one, else the picture's own date. EXIF dates carry no zone and are read as
// local time. Reads at most the file's first 128 KiB; anything malformed is no date.
class ExifDate {
public:
    [[nodiscard]] static std::optional<QDateTime> ofFile(const QString& path);
    [[nodiscard]] static std::optional<QDateTime> ofData(const QByteArray& data);
};
