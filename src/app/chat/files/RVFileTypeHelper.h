#pragma once

#include <QImage>
#include <QString>

// The one table that classifies a file by its name: a file type number, and the icon of a
// number. The name is searched for each extension's text anywhere (not only at its end), in a
// fixed order of groups, so the first group that occurs in the name wins: "notes.txt.pdf" is
// text and "photo.logo.png" is text too (".log").
class RVFileTypeHelper {
public:
    enum FileType : unsigned {
        kOther = 0,
        kText = 1,
        kPicture = 2,
        kPresentation = 3,
        kEps = 4,
        kSpreadsheet = 5,
        kProgram = 6,
        kAudio = 7,
        kWord = 9,
        kPdf = 10,
        kRar = 11,
        kZip = 12,
        kVideo = 13,
    };

    [[nodiscard]] static unsigned matchFiletypeWithName(const QString& name);
    // "file_type_unknow" for 0, 8 and anything above 13.
    [[nodiscard]] static QString imageNameWithFiletype(unsigned filetype);
    [[nodiscard]] static QImage matchImageWithFiletype(unsigned filetype);
    [[nodiscard]] static QImage matchImageWithName(const QString& name);
};
