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
// The start of a compound file (.doc, .xls, .ppt), padded to a sector.
[[nodiscard]] QByteArray compoundFile();

} // namespace test_office_files
