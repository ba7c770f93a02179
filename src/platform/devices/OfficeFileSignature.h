#pragma once

#include <QString>

class QIODevice;

// Whether a file's bytes are of the kind its extension names, before the office suite sees them:
// the suite opens whatever it recognises whatever the name says (an HTML page named .doc is
// imported as a web page, fetching what it links to; random bytes named .docx become pages of
// garbage). The zip of an OOXML, OpenDocument or iWork file must hold that format's marker entry;
// .doc, .xls, .ppt and their kin must be a compound file (its whole header as the format fixes
// it, and a root entry where it says the directory starts: a renamed page behind the magic is
// none); .rtf must start with "{\rtf". Reads the first bytes and, for a zip, its central
// directory, each bounded in size.
class OfficeFileSignature {
public:
    // A zip whose central directory is larger than this is taken for no document.
    static constexpr qint64 kMaxCentralDirectory = 4 * 1024 * 1024;

    // The device is read from where it stands; it must be random-access and open for reading.
    [[nodiscard]] static bool matches(QIODevice& file, const QString& extension);
    // Whether the extension is one of the kinds above.
    [[nodiscard]] static bool knows(const QString& extension);
};
