/*
 * Maps a file name to a type number and the number to an icon. The name is lower-cased and
 * searched for each extension of a constant table, and the first hit decides; a switch then gives
 * the image name. A new type therefore needs both a row in the table and a case in the switch, or
 * it gets the unknown icon.
 */
#include "RVFileTypeHelper.h"

#include "ImageAssets.h"

#include <array>

namespace {

// An initializer_list only points at its elements. Here they live as long as kGroups, since the
// table is initialised directly from braces.
struct TypeGroup {
    quint32 type;
    std::initializer_list<const char*> extensions;
};

// Tested in this order; the first extension found anywhere in the name decides.
const std::array<TypeGroup, 12> kGroups{{
    {1, {".txt", ".log"}},
    {2, {".png", ".jpg", ".jpeg", ".bmp", ".gif"}},
    {9, {".doc", ".docx"}},
    {3, {".ppt"}},
    {5, {".excel", ".xls", ".xlsx"}},
    {4, {".eps"}},
    {6, {".exe"}},
    {7, {".mp3", ".wav", ".amr"}},
    {10, {".pdf"}},
    {11, {".rar"}},
    {12, {".zip"}},
    {13, {".mp4", ".mov", ".avi", ".wmv", ".mkv", ".flv", ".3gp"}},
}};

} // namespace

// The dot is part of the match, so "pdf" alone gives 0. Group order settles names with several
// extensions: "photo.png.zip" gives 2, because pictures are tested before ZIP.
quint32 RVFileTypeHelper::matchFiletypeWithName(const QString& name) {
    const QString lower = name.toLower();
    for (const TypeGroup& group : kGroups) {
        for (const char* extension : group.extensions) {
            if (lower.contains(QLatin1String(extension))) {
                return group.type;
            }
        }
    }
    return 0;
}

QString RVFileTypeHelper::imageNameWithFiletype(quint32 filetype) {
    switch (filetype) {
    case 1:
        return QStringLiteral("file_type_txt");
    case 2:
        return QStringLiteral("file_type_pic");
    case 3:
        return QStringLiteral("file_type_ppt");
    case 4:
        return QStringLiteral("file_type_eps");
    case 5:
        return QStringLiteral("file_type_excel");
    case 6:
        return QStringLiteral("file_type_exe");
    case 7:
        return QStringLiteral("file_type_music");
    case 9:
        return QStringLiteral("file_type_word");
    case 10:
        return QStringLiteral("file_type_pdf");
    case 11:
        return QStringLiteral("file_type_rar");
    case 12:
        return QStringLiteral("file_type_zip");
    case 13:
        return QStringLiteral("file_type_video");
    default:
        return QStringLiteral("file_type_unknow");
    }
}

QImage RVFileTypeHelper::matchImageWithFiletype(quint32 filetype) {
    return ImageAssets::image(imageNameWithFiletype(filetype));
}

// "A.PDF" is lower-cased, matches ".pdf", becomes 10 and loads "file_type_pdf".
QImage RVFileTypeHelper::matchImageWithName(const QString& name) {
    return matchImageWithFiletype(matchFiletypeWithName(name));
}
