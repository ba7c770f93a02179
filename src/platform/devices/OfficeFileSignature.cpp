/*
 * Decides whether a file's bytes fit the document family its extension stands for. matches() looks
 * up the family and picks the test: header and root entry for compound files, the opening
 * characters for RTF, and for the zip-based families a walk through the central directory in
 * search of a marker entry. File contents are read through readAt(), which gives the full length
 * asked for or nothing, so the field readers work on whole records. No zip entry is unpacked.
 */
#include "OfficeFileSignature.h"

#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QtEndian>

namespace {

enum class Family { Ooxml, OpenDocument, IWork, Compound, Rtf };

const QHash<QString, Family> kFamilies{
    {QStringLiteral("docx"), Family::Ooxml},       {QStringLiteral("docm"), Family::Ooxml},
    {QStringLiteral("dotx"), Family::Ooxml},       {QStringLiteral("xlsx"), Family::Ooxml},
    {QStringLiteral("xlsm"), Family::Ooxml},       {QStringLiteral("xltx"), Family::Ooxml},
    {QStringLiteral("pptx"), Family::Ooxml},       {QStringLiteral("pptm"), Family::Ooxml},
    {QStringLiteral("ppsx"), Family::Ooxml},       {QStringLiteral("potx"), Family::Ooxml},
    {QStringLiteral("odt"), Family::OpenDocument}, {QStringLiteral("ott"), Family::OpenDocument},
    {QStringLiteral("ods"), Family::OpenDocument}, {QStringLiteral("ots"), Family::OpenDocument},
    {QStringLiteral("odp"), Family::OpenDocument}, {QStringLiteral("otp"), Family::OpenDocument},
    {QStringLiteral("pages"), Family::IWork},      {QStringLiteral("numbers"), Family::IWork},
    {QStringLiteral("key"), Family::IWork},        {QStringLiteral("doc"), Family::Compound},
    {QStringLiteral("dot"), Family::Compound},     {QStringLiteral("wps"), Family::Compound},
    {QStringLiteral("xls"), Family::Compound},     {QStringLiteral("xlt"), Family::Compound},
    {QStringLiteral("ppt"), Family::Compound},     {QStringLiteral("pps"), Family::Compound},
    {QStringLiteral("pot"), Family::Compound},     {QStringLiteral("rtf"), Family::Rtf},
};

const QByteArray kCompoundMagic = QByteArray::fromHex("d0cf11e0a1b11ae1");
constexpr qint64 kCompoundHeaderSize = 512;
// Higher values in a sector field are marks, such as the end of a chain, and not places in the
// file.
constexpr quint32 kLastRegularSector = 0xFFFFFFF9;
constexpr quint8 kRootStorage = 5;
constexpr qint64 kDirectoryEntrySize = 128;
const QByteArray kZipLocalHeader("PK\x03\x04", 4);
const QByteArray kZipEnd("PK\x05\x06", 4);
const QByteArray kZip64Locator("PK\x06\x07", 4);
const QByteArray kZip64End("PK\x06\x06", 4);
const QByteArray kZipCentralEntry("PK\x01\x02", 4);
constexpr qint64 kZipEndSize = 22;
constexpr qint64 kZipCommentMax = 0xFFFF;
constexpr qint64 kZipCentralEntrySize = 46;

// The entries whose presence makes a zip a document of the family. iWork: the 2013 format's
// index, or the '09 formats' XML.
QSet<QByteArray> markersOf(Family family) {
    // Markers tell the family, not the kind within it: a spreadsheet's .xlsx bytes under a .docx
    // name pass, since both hold the same entry.
    switch (family) {
    case Family::Ooxml:
        return {"[Content_Types].xml"};
    case Family::OpenDocument:
        return {"mimetype"};
    case Family::IWork:
        return {"Index/Document.iwa", "Index.zip",  "index.xml",
                "index.xml.gz",       "index.apxl", "index.apxl.gz"};
    default:
        return {};
    }
}

QByteArray readAt(QIODevice& file, qint64 offset, qint64 length) {
    // Compared by subtraction, because offset + length could overflow with an offset taken from
    // the file. For 100 bytes and a length of 22, offset 78 is read and 79 refused; a length
    // beyond the file makes the right side negative and is refused even at 0.
    if (offset < 0 || length < 0 || offset > file.size() - length || !file.seek(offset)) {
        return {};
    }
    QByteArray bytes = file.read(length);
    // A short read counts as none, so callers need only test for an empty array or a missing
    // signature.
    return bytes.size() == length ? bytes : QByteArray();
}

// None of these three readers checks bounds: the caller must have made sure that the field lies
// inside the array.
quint16 u16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint64 u64(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// Whether the zip's central directory names one of the markers.
bool zipHoldsOneOf(QIODevice& file, const QSet<QByteArray>& markers) {
    const qint64 size = file.size();
    if (size < kZipEndSize) {
        return false;
    }
    // The end record is followed by a comment of up to 65535 bytes, so it starts somewhere in the
    // last 22 + 65535 = 65557 bytes.
    const qint64 tailLength = std::min(size, kZipEndSize + kZipCommentMax);
    const QByteArray tail = readAt(file, size - tailLength, tailLength);
    // Searched from the back, since the record closes the file and the same four bytes may occur
    // earlier in the data.
    const qsizetype end = tail.lastIndexOf(kZipEnd);
    if (end < 0 || end + kZipEndSize > tail.size()) {
        return false;
    }
    quint64 entries = u16(tail, end + 10);
    quint64 directorySize = u32(tail, end + 12);
    quint64 directoryOffset = u32(tail, end + 16);
    // A field filled with ones means that the value did not fit and stands in the ZIP64 record.
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // ZIP64: the locator just before the end record points at the larger record.
        if (end < 20 || tail.mid(end - 20, 4) != kZip64Locator) {
            return false;
        }
        // The locator is 20 bytes long and holds the record's offset at byte 8. An offset too
        // large for qint64 turns negative and readAt() refuses it; the empty answer then fails the
        // signature test below.
        const QByteArray record = readAt(file, qint64(u64(tail, end - 20 + 8)), 56);
        if (!record.startsWith(kZip64End)) {
            return false;
        }
        entries = u64(record, 32);
        directorySize = u64(record, 40);
        directoryOffset = u64(record, 48);
    }
    // The size is capped before the read because the directory is taken into memory whole.
    if (directorySize > quint64(OfficeFileSignature::kMaxCentralDirectory) ||
        directoryOffset + directorySize > quint64(size)) {
        return false;
    }
    const QByteArray directory = readAt(file, qint64(directoryOffset), qint64(directorySize));
    qsizetype at = 0;
    // The walk ends at the stated count or at the end of the bytes, whichever comes first, so an
    // inflated count costs nothing more.
    for (quint64 i = 0; i < entries && at + kZipCentralEntrySize <= directory.size(); ++i) {
        if (directory.mid(at, 4) != kZipCentralEntry) {
            return false;
        }
        const qsizetype nameLength = u16(directory, at + 28);
        const qsizetype extraLength = u16(directory, at + 30);
        const qsizetype commentLength = u16(directory, at + 32);
        if (at + kZipCentralEntrySize + nameLength > directory.size()) {
            return false;
        }
        if (markers.contains(directory.mid(at + kZipCentralEntrySize, nameLength))) {
            return true;
        }
        // Steps over the fixed part and three variable ones: an entry named "[Content_Types].xml"
        // (19 bytes) without extra field or comment takes 46 + 19 = 65 bytes.
        at += kZipCentralEntrySize + nameLength + extraLength + commentLength;
    }
    return false;
}

// The compound file's header as its format fixes it (the magic alone starts many a renamed page or
// fragment), and its first directory entry, which must be the root storage.
bool isCompoundFile(QIODevice& file) {
    const QByteArray header = readAt(file, 0, kCompoundHeaderSize);
    if (!header.startsWith(kCompoundMagic)) {
        return false;
    }
    const quint16 major = u16(header, 26);
    const quint16 sectorShift = u16(header, 30);
    // The shift is the sector size as a power of two: 9 gives 512 bytes for version 3, and 12
    // gives 4096 for version 4.
    const bool sectorsFit = (major == 3 && sectorShift == 9) || (major == 4 && sectorShift == 12);
    // What a reader goes by; fields it ignores (the reserved ones, a version 3 file's directory
    // sector count) are left to writers that fill them in.
    if (!sectorsFit || u16(header, 28) != 0xFFFE || u16(header, 32) != 6 || u32(header, 44) == 0 ||
        u32(header, 56) != 0x1000) {
        return false;
    }
    const quint32 firstDirectorySector = u32(header, 48);
    if (firstDirectorySector > kLastRegularSector) {
        return false;
    }
    // Sector n starts after the header's own sector.
    const qint64 sectorSize = qint64(1) << sectorShift;
    // Widened to 64 bits before the sum and product, which could overflow 32. Sector 2 lies at (2
    // + 1) * 512 = 1536 in a version 3 file, and at 12288 in a version 4 one.
    const QByteArray root =
        readAt(file, (qint64(firstDirectorySector) + 1) * sectorSize, kDirectoryEntrySize);
    // The emptiness test has to come first: a directory sector past the end of the file gives no
    // bytes, and byte 66, the entry's type, would not exist.
    return !root.isEmpty() && quint8(root.at(66)) == kRootStorage;
}

} // namespace

bool OfficeFileSignature::knows(const QString& extension) {
    return kFamilies.contains(extension.toLower());
}

bool OfficeFileSignature::matches(QIODevice& file, const QString& extension) {
    const auto family = kFamilies.constFind(extension.toLower());
    // The tests need size() and seek(), which a sequential device cannot offer. They also move the
    // position, so a caller that reads on must seek first.
    if (family == kFamilies.constEnd() || !file.isOpen() || file.isSequential()) {
        return false;
    }
    switch (*family) {
    case Family::Compound:
        return isCompoundFile(file);
    case Family::Rtf:
        return readAt(file, 0, 5) == "{\\rtf";
    default:
        // All remaining families are zips; a new one that is not needs its own case. The file must
        // also begin with a local header, so a zip with other data in front is refused even if its
        // directory is in order.
        return readAt(file, 0, 4) == kZipLocalHeader && zipHoldsOneOf(file, markersOf(*family));
    }
}
