/*
 * Turns a file name into a type number, the number into an asset name and the asset name into a
 * picture; matchImageWithName runs the whole chain. The group table drives the first step and a
 * switch the second, so a new type needs an entry in both.
 */
#include "RVFileTypeHelper.h"

#include "ImageAssets.h"

#include <array>
#include <initializer_list>

namespace {

// The list only refers to its array and does not own it. Written in place inside kGroups, the
// arrays live as long as the table.
struct Group {
    std::initializer_list<const char*> extensions;
    unsigned type;
};

// Searched in this order; the order decides names that hold several extensions.
const std::array<Group, 12> kGroups{{
    {{".txt", ".log"}, RVFileTypeHelper::kText},
    {{".png", ".jpg", ".jpeg", ".bmp", ".gif"}, RVFileTypeHelper::kPicture},
    {{".doc", ".docx"}, RVFileTypeHelper::kWord},
    {{".ppt"}, RVFileTypeHelper::kPresentation},
    {{".excel", ".xls", ".xlsx"}, RVFileTypeHelper::kSpreadsheet},
    {{".eps"}, RVFileTypeHelper::kEps},
    {{".exe"}, RVFileTypeHelper::kProgram},
    {{".mp3", ".wav", ".amr"}, RVFileTypeHelper::kAudio},
    {{".pdf"}, RVFileTypeHelper::kPdf},
    {{".rar"}, RVFileTypeHelper::kRar},
    {{".zip"}, RVFileTypeHelper::kZip},
    {{".mp4", ".mov", ".avi", ".wmv", ".mkv", ".flv", ".3gp"}, RVFileTypeHelper::kVideo},
}};

} // namespace

unsigned RVFileTypeHelper::matchFiletypeWithName(const QString& name) {
    const QString lower = name.toLower();
    for (const Group& group : kGroups) {
        for (const char* extension : group.extensions) {
            // "Plan.PPTX" is lowered to "plan.pptx", which holds ".ppt", so it gives 3 although
            // ".pptx" is not listed.
            if (lower.contains(QLatin1String(extension))) {
                return group.type;
            }
        }
    }
    // Reached by an empty name too, since it holds none of the extensions.
    return kOther;
}

QString RVFileTypeHelper::imageNameWithFiletype(unsigned filetype) {
    switch (filetype) {
    case kText:
        return QStringLiteral("file_type_txt");
    case kPicture:
        return QStringLiteral("file_type_pic");
    case kPresentation:
        return QStringLiteral("file_type_ppt");
    case kEps:
        return QStringLiteral("file_type_eps");
    case kSpreadsheet:
        return QStringLiteral("file_type_excel");
    case kProgram:
        return QStringLiteral("file_type_exe");
    case kAudio:
        return QStringLiteral("file_type_music");
    case kWord:
        return QStringLiteral("file_type_word");
    case kPdf:
        return QStringLiteral("file_type_pdf");
    case kRar:
        return QStringLiteral("file_type_rar");
    case kZip:
        return QStringLiteral("file_type_zip");
    case kVideo:
        return QStringLiteral("file_type_video");
    // kOther lands here as well, so an unmatched name still gets an icon name.
    default:
        return QStringLiteral("file_type_unknow");
    }
}

QImage RVFileTypeHelper::matchImageWithFiletype(unsigned filetype) {
    return ImageAssets::image(imageNameWithFiletype(filetype));
}

QImage RVFileTypeHelper::matchImageWithName(const QString& name) {
    return matchImageWithFiletype(matchFiletypeWithName(name));
}
