// The bytes an office document must have for the converter to take it, by the name's kind: real
// containers pass, an HTML page named .doc, random bytes named .docx and a zip of another kind
// do not.
#include "OfficeFileSignature.h"
#include "TestOfficeFiles.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace test_office_files;

namespace {

// The seed is fixed, so each run produces the same bytes and a refusal below is repeatable.
// bounded(256) yields 0 to 255, so each byte value can occur.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char& byte : bytes) {
        byte = char(generator.bounded(256));
    }
    return bytes;
}

// Each row pairs bytes with an extension and the verdict expected for that pair. Several byte
// strings appear under more than one extension: the OpenDocument text passes as odt and fails as
// docx, which shows that being a readable container is not enough and that the name picks the kind
// to look for.
TEST(OfficeFileSignature, TakesOnlyBytesOfTheKindTheNameSays) {
    const QByteArray html = "<html><head><link rel=stylesheet href=\"http://127.0.0.1:9/s.css\"></head>"
                            "<body><p>hi</p></body></html>";
    const QByteArray odt = storedZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                      {"content.xml", "<office:document-content/>"}});
    const QByteArray pages = storedZip({{"Index/Document.iwa", "x"}, {"Metadata/Properties.plist", "y"}});
    const QByteArray plainZip = storedZip({{"readme.txt", "not a document"}});
    // A zip ends with its end of central directory record, which is at least 22 bytes long.
    // Dropping the last 10 bytes therefore breaks that record while the entries before it stay
    // whole.
    QByteArray truncated = minimalDocx();
    truncated.chop(10);
    struct Case {
        const char* what;
        QByteArray bytes;
        QString extension;
        bool takes;
    };
    const QList<Case> cases{
        {"docx container", minimalDocx(), "docx", true},
        {"docx container, upper-case name", minimalDocx(), "DOCX", true},
        {"docx with ZIP64 end records", storedZip({{"[Content_Types].xml", "<Types/>"}}, true), "xlsx", true},
        {"OpenDocument text", odt, "odt", true},
        {"OpenDocument named as OOXML", odt, "docx", false},
        {"OOXML named as OpenDocument", minimalDocx(), "ods", false},
        {"Pages 2013 package", pages, "pages", true},
        {"compound file as .doc", compoundFile(), "doc", true},
        {"compound file of 4096-byte sectors as .doc", compoundFile(4), "doc", true},
        {"compound file as .xls", compoundFile(), "xls", true},
        {"compound file as .ppt", compoundFile(), "ppt", true},
        {"compound file as .docx", compoundFile(), "docx", false},
        {"RTF", "{\\rtf1\\ansi hello}", "rtf", true},
        {"HTML named .doc", html, "doc", false},
        {"HTML named .rtf", html, "rtf", false},
        {"random bytes named .docx", randomBytes(100 * 1024), "docx", false},
        {"random bytes named .doc", randomBytes(4096), "doc", false},
        {"a zip of no document", plainZip, "docx", false},
        {"a zip cut short", truncated, "docx", false},
        {"empty", {}, "docx", false},
        {"not an office kind", minimalDocx(), "zip", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A fresh buffer serves each case, because QBuffer ignores setData once it is open. The
        // data has to go in before open.
        QBuffer buffer;
        buffer.setData(test.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(OfficeFileSignature::matches(buffer, test.extension), test.takes);
    }
}

// Works on its own copy and overwrites in place, so the length stays the same as long as the patch
// ends inside the bytes. With at 28 and hex "fffe", bytes 28 and 29 become FF and FE and all
// others keep their value.
QByteArray patched(QByteArray bytes, qsizetype at, const char* hex) {
    const QByteArray with = QByteArray::fromHex(hex);
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Each case breaks one thing in a compound file, or keeps only its first 8 bytes. The unpatched
// compoundFile() passes as .doc in the test above, so a refusal here comes from the change alone.
TEST(OfficeFileSignature, ACompoundFileIsMoreThanItsMagic) {
    const QByteArray magic = compoundFile().left(8);
    const QByteArray page = "<html><head><title>memo</title></head><body><p>see attached</p></body></html>";
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The patches are little-endian header fields. "0c00" at 30 is a sector shift of 12, so
    // 4096-byte sectors, which version 3 does not allow. "09000000" at 48 puts the directory in
    // sector 9, which starts at (9 + 1) * 512 = 5120. The offset 1024 + 66 is the type byte of the
    // first directory entry, with the directory in sector 1 at (1 + 1) * 512 = 1024.
    const QList<Case> cases{
        {"the magic, then a web page", magic + page},
        {"the magic, then a web page padded to a sector", magic + page + QByteArray(1024, ' ')},
        {"the magic, then zeros", magic + QByteArray(1536, '\0')},
        {"bytes in the wrong order", patched(compoundFile(), 28, "fffe")},
        {"version 3 with 4096-byte sectors", patched(compoundFile(), 30, "0c00")},
        {"version 4 with 512-byte sectors", patched(compoundFile(4), 30, "0900")},
        {"a version of neither", patched(compoundFile(), 26, "0500")},
        {"mini sectors of another size", patched(compoundFile(), 32, "0700")},
        {"no FAT", patched(compoundFile(), 44, "00000000")},
        {"another mini stream cutoff", patched(compoundFile(), 56, "00200000")},
        {"a directory past the end", patched(compoundFile(), 48, "09000000")},
        {"a directory at no sector", patched(compoundFile(), 48, "feffffff")},
        {"a directory whose first entry is a stream", patched(compoundFile(), 1024 + 66, "02")},
        {"cut off before its directory", compoundFile().left(1024)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QBuffer buffer;
        buffer.setData(test.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_FALSE(OfficeFileSignature::matches(buffer, "doc"));
    }
}

TEST(OfficeFileSignature, AHugeCentralDirectoryIsNoDocument) {
    // One real marker, but after more directory than the check reads.
    QList<Entry> entries;
    // A central directory record takes 46 bytes plus the name, here 15 to 19 characters, so the
    // padding alone makes about 5.8 MB of directory. Fewer entries could let the marker come
    // within reach of the check and turn the expected refusal into a match.
    for (int i = 0; i < 90000; ++i) {
        entries.append(Entry{QByteArray("padding/entry-") + QByteArray::number(i), QByteArray()});
    }
    entries.append(Entry{"[Content_Types].xml", "<Types/>"});
    QBuffer buffer;
    // The 90001 entries exceed the 65535 that the 16-bit count of a plain end record can hold, so
    // the archive is written with ZIP64 end records.
    buffer.setData(storedZip(entries, true));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_FALSE(OfficeFileSignature::matches(buffer, "docx"));
}

} // namespace
