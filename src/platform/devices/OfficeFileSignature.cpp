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
    if (offset < 0 || length < 0 || !file.seek(offset)) {
        return {};
    }
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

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
    const qint64 tailLength = std::min(size, kZipEndSize + kZipCommentMax);
    const QByteArray tail = readAt(file, size - tailLength, tailLength);
    const qsizetype end = tail.lastIndexOf(kZipEnd);
    if (end < 0 || end + kZipEndSize > tail.size()) {
        return false;
    }
    quint64 entries = u16(tail, end + 10);
    quint64 directorySize = u32(tail, end + 12);
    quint64 directoryOffset = u32(tail, end + 16);
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // ZIP64: the locator just before the end record points at the larger record.
        if (end < 20 || tail.mid(end - 20, 4) != kZip64Locator) {
            return false;
        }
        const QByteArray record = readAt(file, qint64(u64(tail, end - 20 + 8)), 56);
        if (!record.startsWith(kZip64End)) {
            return false;
        }
        entries = u64(record, 32);
        directorySize = u64(record, 40);
        directoryOffset = u64(record, 48);
    }
    if (directorySize > quint64(OfficeFileSignature::kMaxCentralDirectory) ||
        directoryOffset + directorySize > quint64(size)) {
        return false;
    }
    const QByteArray directory = readAt(file, qint64(directoryOffset), qint64(directorySize));
    qsizetype at = 0;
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
        at += kZipCentralEntrySize + nameLength + extraLength + commentLength;
    }
    return false;
}

} // namespace

bool OfficeFileSignature::knows(const QString& extension) {
    return kFamilies.contains(extension.toLower());
}

bool OfficeFileSignature::matches(QIODevice& file, const QString& extension) {
    const auto family = kFamilies.constFind(extension.toLower());
    if (family == kFamilies.constEnd() || !file.isOpen() || file.isSequential()) {
        return false;
    }
    const QByteArray head = readAt(file, 0, 8);
    switch (*family) {
    case Family::Compound:
        return head == kCompoundMagic;
    case Family::Rtf:
        return head.startsWith("{\\rtf");
    default:
        return head.startsWith(kZipLocalHeader) && zipHoldsOneOf(file, markersOf(*family));
    }
}
