#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

// Office files made byte by byte for the tests: zips of stored entries (as a packager writes
// them, optionally with ZIP64 end records), and the smallest containers of each kind.
namespace test_office_files {

using Entry = std::pair<QByteArray, QByteArray>; // name, content
[[nodiscard]] QByteArray storedZip(const QList<Entry>& entries, bool zip64 = false);
// A .docx container: its content types and a document part.
[[nodiscard]] QByteArray minimalDocx(const QByteArray& text = "hello");
// An empty compound file (the container of .doc, .xls, .ppt): its header, its FAT and a directory
// of the root storage alone; version 3 (512-byte sectors) or 4 (4096-byte).
[[nodiscard]] QByteArray compoundFile(int majorVersion = 3);
// A .docx of one page per photo, each a JPEG shown across the page.
[[nodiscard]] QByteArray photoDocx(const QList<QByteArray>& jpegs);
// The same picture under different bytes (a comment after its start), so that no reader takes
// one photo for another and decodes it once.
[[nodiscard]] QByteArray jpegCopy(const QByteArray& jpeg, int copy);

} // namespace test_office_files
