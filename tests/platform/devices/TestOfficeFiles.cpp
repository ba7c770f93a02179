/*
 * Builds zip packages, Word documents and compound files in memory, writing the binary fields one
 * by one through the small put helpers. The two docx builders only assemble parts as name and
 * content pairs; storedZip turns them into local entries, a central directory and the end records.
 * compoundFile stands apart and lays out a header, a FAT and a directory. jpegCopy changes the
 * bytes of a JPEG without touching its picture.
 */
#include "TestOfficeFiles.h"

#include <QtEndian>

namespace test_office_files {

namespace {

// The checksum zip requires, worked out bit by bit: it starts from all ones and is inverted at the
// end, so empty content gives 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // The subtraction gives all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied only when a one is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Takes a wide value so that sizes can be passed as they are, but keeps only the low 16 bits:
// 65537 would be written as 1. The caller keeps values in range.
void put16(QByteArray& out, quint64 value) {
    char bytes[2];
    qToLittleEndian<quint16>(quint16(value), bytes);
    out.append(bytes, 2);
}
void put32(QByteArray& out, quint64 value) {
    char bytes[4];
    qToLittleEndian<quint32>(quint32(value), bytes);
    out.append(bytes, 4);
}
// For JPEG segment lengths, which are big-endian, unlike the zip and compound file fields.
void put16Big(QByteArray& out, quint64 value) {
    char bytes[2];
    qToBigEndian<quint16>(quint16(value), bytes);
    out.append(bytes, 2);
}
void put64(QByteArray& out, quint64 value) {
    char bytes[8];
    qToLittleEndian<quint64>(value, bytes);
    out.append(bytes, 8);
}

} // namespace

// Writes each entry to out and gathers its directory record on the side, because the directory
// must follow all the entries. An empty list leaves only the 22-byte end record, plus the ZIP64
// records when asked.
QByteArray storedZip(const QList<Entry>& entries, bool zip64) {
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, content] : entries) {
        const quint32 crc = crc32(content);
        // Taken before anything of the entry is written, as the directory must point at its
        // signature. After a first entry with a 5-byte name and 10 bytes of content, the second
        // starts at 30 + 5 + 10 = 45.
        const quint64 offset = quint64(out.size());
        out.append("PK\x03\x04", 4);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0); // stored
        put32(out, 0);
        put32(out, crc);
        // Stored content is not compressed, so the compressed and the full size are the same
        // number.
        put32(out, quint64(content.size()));
        put32(out, quint64(content.size()));
        put16(out, quint64(name.size()));
        put16(out, 0);
        out.append(name);
        out.append(content);
        directory.append("PK\x01\x02", 4);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, crc);
        put32(directory, quint64(content.size()));
        put32(directory, quint64(content.size()));
        put16(directory, quint64(name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.append(name);
    }
    const quint64 directoryOffset = quint64(out.size());
    out.append(directory);
    if (zip64) {
        const quint64 recordOffset = quint64(out.size());
        out.append("PK\x06\x06", 4);
        // The size of the rest of the record, without the signature and this field: 56 - 4 - 8 =
        // 44.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, quint64(entries.size()));
        put64(out, quint64(entries.size()));
        put64(out, quint64(directory.size()));
        put64(out, directoryOffset);
        // The locator stands directly before the end record, where a reader looks for it, and
        // gives the position of the ZIP64 record.
        out.append("PK\x06\x07", 4);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    out.append("PK\x05\x06", 4);
    put16(out, 0);
    put16(out, 0);
    // All ones in the count, size and offset fields send the reader to the ZIP64 record for the
    // real values.
    put16(out, zip64 ? 0xFFFF : quint64(entries.size()));
    put16(out, zip64 ? 0xFFFF : quint64(entries.size()));
    put32(out, zip64 ? 0xFFFFFFFF : quint64(directory.size()));
    put32(out, zip64 ? 0xFFFFFFFF : directoryOffset);
    put16(out, 0);
    return out;
}

// The text goes into the XML as it is, so characters such as & and < must already be escaped.
QByteArray minimalDocx(const QByteArray& text) {
    return storedZip({
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)" +
             text + "</w:t></w:r></w:p></w:body></w:document>"},
    });
}

// The header is followed by sector 0, the FAT, and sector 1, the directory. That makes 1536 bytes
// for version 3 and 12288 for version 4; any number but 4 gets 512-byte sectors.
QByteArray compoundFile(int majorVersion) {
    constexpr quint32 kFree = 0xFFFFFFFF;
    constexpr quint32 kEndOfChain = 0xFFFFFFFE;
    constexpr quint32 kFatSector = 0xFFFFFFFD;
    const int sectorSize = majorVersion == 4 ? 4096 : 512;
    QByteArray header = QByteArray::fromHex("d0cf11e0a1b11ae1");
    header.append(QByteArray(16, '\0'));
    put16(header, 0x3E);
    put16(header, quint64(majorVersion));
    put16(header, 0xFFFE);
    // The sector size as a power of two: 2^9 is 512 and 2^12 is 4096. The next field does the same
    // for mini sectors, 2^6 being 64.
    put16(header, majorVersion == 4 ? 12 : 9);
    put16(header, 6);
    header.append(QByteArray(6, '\0'));
    put32(header, majorVersion == 4 ? 1 : 0); // directory sectors
    put32(header, 1);                         // FAT sectors
    put32(header, 1);                         // the directory's first sector
    put32(header, 0);
    put32(header, 0x1000);
    put32(header, kEndOfChain); // no mini FAT
    put32(header, 0);
    put32(header, kEndOfChain); // no DIFAT sectors
    put32(header, 0);
    put32(header, 0); // the FAT is sector 0
    // The fields so far take 76 bytes and the list of FAT sectors fills the rest: 109 slots, one
    // used above and 108 free.
    while (header.size() < 512) {
        put32(header, kFree);
    }
    // Sector 0 starts one whole sector into the file, so version 4 pads its header to 4096 bytes;
    // for version 3 this adds nothing.
    header.append(QByteArray(sectorSize - 512, '\0'));

    QByteArray fat;
    // One FAT entry per sector: entry 0 marks the FAT itself, entry 1 ends the directory's chain
    // after its single sector.
    put32(fat, kFatSector);
    put32(fat, kEndOfChain);
    while (fat.size() < sectorSize) {
        put32(fat, kFree);
    }

    QByteArray directory;
    // Entries are 128 bytes and must fill the sector: 4 in version 3, 32 in version 4.
    for (int entry = 0; entry < sectorSize / 128; ++entry) {
        // UTF-16 little-endian. The stored length includes the terminator: 11 units of two bytes
        // are 22. Unused entries have length 0.
        QByteArray name = entry == 0 ? QByteArray("R\0o\0o\0t\0 \0E\0n\0t\0r\0y\0\0\0", 22) : QByteArray();
        const qsizetype nameLength = name.size();
        name.append(QByteArray(64 - nameLength, '\0'));
        directory += name;
        put16(directory, quint64(nameLength));
        directory.append(char(entry == 0 ? 5 : 0)); // the root storage, then unused entries
        directory.append(char(1));
        put32(directory, kFree);
        put32(directory, kFree);
        put32(directory, kFree);
        directory.append(QByteArray(16 + 4 + 16, '\0'));
        // The root has no mini stream, so its chain ends at once and its size is 0.
        put32(directory, entry == 0 ? kEndOfChain : 0);
        put64(directory, 0);
    }
    return header + fat + directory;
}

QByteArray photoDocx(const QList<QByteArray>& jpegs) {
    QByteArray body;
    QByteArray relations;
    for (qsizetype i = 0; i < jpegs.size(); ++i) {
        // The number ties the parts together: photo 1 is drawn through rIdPhoto1, whose target is
        // media/photo1.jpeg. A centimetre is 360000 EMU, so 16 cm is 5760000; a picture of another
        // shape is stretched to the frame.
        const QByteArray n = QByteArray::number(i + 1);
        // 16 cm by 12 cm, in EMU.
        body +=
            R"(<w:p><w:r><w:drawing><wp:inline><wp:extent cx="5760000" cy="4320000"/><wp:docPr id=")" + n +
            R"(" name="Photo )" + n +
            R"("/><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr><pic:cNvPr id=")" +
            n + R"(" name="photo)" + n +
            R"(.jpeg"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="rIdPhoto)" + n +
            R"("/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="5760000" cy="4320000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
        relations +=
            R"(<Relationship Id="rIdPhoto)" + n +
            R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/photo)" +
            n + R"(.jpeg"/>)";
    }
    QList<Entry> entries{
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="jpeg" ContentType="image/jpeg"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
        {"word/_rels/document.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" +
             relations + "</Relationships>"},
        {"word/document.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)" +
             body + "</w:body></w:document>"},
    };
    for (qsizetype i = 0; i < jpegs.size(); ++i) {
        // Relationship targets are relative to the folder of document.xml, so the part name needs
        // the word/ in front. It must match the number used in the loop above.
        entries.append({"word/media/photo" + QByteArray::number(i + 1) + ".jpeg", jpegs[i]});
    }
    return storedZip(entries);
}

QByteArray jpegCopy(const QByteArray& jpeg, int copy) {
    const QByteArray comment = "copy " + QByteArray::number(copy);
    QByteArray segment("\xFF\xFE", 2);
    // The length counts its own two bytes: "copy 7" has 6, so 8 is written.
    put16Big(segment, quint64(comment.size() + 2));
    segment += comment;
    QByteArray out = jpeg;
    out.insert(2, segment); // after the start-of-image marker
    return out;
}

} // namespace test_office_files
