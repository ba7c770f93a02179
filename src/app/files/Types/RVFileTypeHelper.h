#pragma once

#include <QImage>
#include <QString>

// The one table that turns a file name into a type number and a number into its icon. The
// number is found by a substring search of the lower-cased name, not by its ending, so
// "notes.txt.pdf" is text. There is no type 8. Thread-safe.
class RVFileTypeHelper {
public:
    // 0 other, 1 text, 2 picture, 3 presentation, 4 EPS, 5 spreadsheet, 6 program, 7 audio,
    // 9 word-processor document, 10 PDF, 11 RAR, 12 ZIP, 13 video.
    [[nodiscard]] static quint32 matchFiletypeWithName(const QString& name);
    // The icon's image name: "file_type_unknow" for 0, 8 and anything above 13.
    [[nodiscard]] static QString imageNameWithFiletype(quint32 filetype);
    [[nodiscard]] static QImage matchImageWithFiletype(quint32 filetype);
    [[nodiscard]] static QImage matchImageWithName(const QString& name);

    static constexpr quint32 kPicture = 2;
};
