/*
 * Generates a small photo library on disk: media files under DCIM and a library.json that
 * describes them and groups them into albums. Pictures are drawn or encoded in memory, saved, and
 * then recorded as manifest entries, while videos are written straight to their files. The order
 * of those entries sets both the creation dates and the ids handed back to the caller. Albums
 * refer to assets by id, so an id changed in one place must be changed in the other. The manifest
 * is written last, once the files it names have been dealt with.
 */
#include "PhotoLibraryFixture.h"

#include "TestMedia.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

namespace photo_fixture {

namespace {

// Given in UTC so that the dates in the manifest do not depend on the time zone of the machine.
const QDateTime kFirstDate(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC);

// A picture that shows which way is up: a coloured field with a white bar along its top.
QImage marked(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    // The bar is an eighth of the height but at least 4 pixels: 15 for a height of 120, and 4 for
    // the 12-pixel picture, where an eighth would be a single row.
    painter.fillRect(QRect(0, 0, size.width(), std::max(4, size.height() / 8)), Qt::white);
    painter.fillRect(QRect(size.width() / 4, size.height() / 3, size.width() / 2, size.height() / 3),
                     colour.darker(160));
    return image;
}

QByteArray encoded(const QImage& image, const char* format, int quality = 85) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A GIF of four colours, its LZW data kept literal (a clear code before every second pixel),
// so no compressor is needed and every decoder reads it.
QByteArray gifOf(QSize size) {
    QByteArray out("GIF89a");
    // GIF stores its 16-bit numbers low byte first, so 64 is written as 40 00 in hex.
    auto word = [&out](int value) {
        out += char(value & 0xFF);
        out += char((value >> 8) & 0xFF);
    };
    word(size.width());
    word(size.height());
    out += char(0x81); // global colour table of 4 entries
    out += char(0);
    out += char(0);
    out += QByteArray("\xFF\x17\x4B\xFF\xFF\xFF\x1C\x19\x19\x07\xC1\x60", 12);
    out += ',';
    word(0);
    word(0);
    word(size.width());
    word(size.height());
    out += char(0);
    // With a minimum size of 2, codes 0 to 3 are the colours, 4 clears the table and 5 ends the
    // data. Codes start out 3 bits wide.
    out += char(2); // LZW minimum code size
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Packs 3-bit codes from the lowest bit up and emits each byte as it fills. The codes 4, 0, 0
    // make 9 bits: the byte 04 goes out and one bit stays behind for the next code.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    int pixel = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A decoder adds a table entry for each code after the first that follows a clear.
            // Clearing before every second pixel means only entry 6 is ever added, so the codes
            // never widen to 4 bits and the fixed width in put stays right.
            if (pixel % 2 == 0) {
                put(4);
            }
            // Draws squares of 8 x 8 pixels in the four colours. The pixel at (16, 8) gets (2 + 1)
            // % 4 = 3.
            put(((x / 8) + (y / 8)) % 4);
            ++pixel;
        }
    }
    put(5);
    // The end code rarely lands on a byte boundary, so the leftover bits go out as a last byte
    // padded with zeros.
    if (count > 0) {
        codes += char(bits & 0xFF);
    }
    // The length of a data block is a single byte, so no block may exceed 255. A 64 x 48 picture
    // makes 4609 codes, or 1729 bytes: six full blocks and one of 199. The zero length written
    // after the loop ends the data.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        out += char(block.size());
        out += block;
    }
    out += char(0);
    out += ';';
    return out;
}

// True only if the file opened and took every byte. An existing file is replaced, but a missing
// folder is not created.
bool save(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Written write(const QString& folder, const Options& options) {
    // Must come before the first save, since opening a file for writing does not create its
    // folder.
    QDir().mkpath(folder + QStringLiteral("/DCIM"));
    Written written;
    QJsonArray assets;
    int order = 0;
    // Records an asset without touching its file, so several assets can share one. A media type in
    // extra wins over the default "image". Each call moves the date on by one hour, so the third
    // asset is dated 11:00, and ids are appended in the same order as the manifest entries.
    auto add = [&](const QString& id, const QString& file, const QString& fileName, QJsonObject extra) {
        extra.insert("id", id);
        extra.insert("file", file);
        extra.insert("fileName", fileName);
        if (!extra.contains("mediaType")) {
            extra.insert("mediaType", "image");
        }
        extra.insert("created", kFirstDate.addSecs(3600LL * order++).toString(Qt::ISODate));
        assets.append(extra);
        written.ids.append(id);
    };
    auto picture = [&](const QString& id, const QString& file, const QString& fileName,
                       const QByteArray& bytes, QJsonObject extra = {}) {
        save(folder + "/DCIM/" + file, bytes);
        add(id, "DCIM/" + file, fileName, std::move(extra));
    };

    const QImage sample = marked({160, 120}, QColor(0x2E, 0x86, 0xDE));
    const int orientations[] = {1, 6, 3, 8};
    const char* names[] = {"jpeg-up", "jpeg-right", "jpeg-down", "jpeg-left"};
    for (int i = 0; i < 4; ++i) {
        const QString file = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
        // Orientations 6 and 8 turn the picture by a quarter, so the manifest gives the size as
        // shown, 120 x 160, and not the stored 160 x 120.
        const bool turned = orientations[i] == 6 || orientations[i] == 8;
        picture(names[i], file, file, test_media::jpegWithOrientation(sample, orientations[i]),
                {{"width", turned ? 120 : 160}, {"height", turned ? 160 : 120}});
    }
    picture("png", "IMG_0005.PNG", "IMG_0005.PNG",
            encoded(marked({200, 150}, QColor(0x27, 0xAE, 0x60)), "PNG"));
    picture("gif-upper", "IMG_0006.GIF", "IMG_0006.GIF", gifOf({64, 48}));
    picture("gif-lower", "anim.gif", "anim.gif", gifOf({48, 48}));
    // An empty result means no HEIC could be made here. PNG data of the same size then takes its
    // place under the .HEIC name, so the measures in the manifest hold either way, and realHeic
    // tells the caller which one was written.
    QByteArray heic = test_media::heicOf({320, 240}, true);
    written.realHeic = !heic.isEmpty();
    if (heic.isEmpty()) {
        heic = encoded(marked({320, 240}, QColor(0xC0, 0x39, 0x2B)), "PNG");
    }
    picture("heic", "IMG_0008.HEIC", "IMG_0008.HEIC", heic, {{"width", 320}, {"height", 240}});
    picture("live", "IMG_0009.JPG", "IMG_0009.JPG",
            encoded(marked({240, 320}, QColor(0x8E, 0x44, 0xAD)), "JPEG"), {{"mediaSubtypes", 8}});
    picture("long", "IMG_0010.JPG", "IMG_0010.JPG",
            encoded(marked({300, 3000}, QColor(0xF3, 0x9C, 0x12)), "JPEG"));
    // As 32-bit pixels this picture takes 96 MB in memory, which makes it the one to test scaled
    // decoding with.
    picture("huge", "IMG_0011.JPG", "IMG_0011.JPG",
            encoded(marked({6000, 4000}, QColor(0x16, 0xA0, 0x85)), "JPEG", 60));
    picture("tiny", "IMG_0012.PNG", "IMG_0012.PNG", encoded(marked({12, 12}, Qt::darkRed), "PNG"));

    const QString videoFolder = folder + "/DCIM/";
    test_media::writeVideo(videoFolder + "clip_short.mkv", {320, 240}, 36, false); // 1.5 s at 24 fps
    add("video-short", "DCIM/clip_short.mkv", "IMG_0013.MOV", {{"mediaType", "video"}});
    test_media::writeVideo(videoFolder + "clip.mkv", {480, 270}, 72, true);
    add("video-clip", "DCIM/clip.mkv", "IMG_0014.MOV", {{"mediaType", "video"}});
    // Reuses the 3-second clip and overrides its duration in the manifest, so a video of over two
    // hours costs no extra file.
    add("video-long", "DCIM/clip.mkv", "IMG_0015.MOV", {{"mediaType", "video"}, {"duration", 7201.0}});

    picture("cloud-photo", "IMG_0016.JPG", "IMG_0016.JPG",
            encoded(marked({800, 600}, QColor(0x34, 0x49, 0x5E)), "JPEG"),
            {{"cloudOnly", true}, {"downloadBytesPerSecond", options.cloudRate}});
    add("cloud-video", "DCIM/clip.mkv", "IMG_0017.MOV",
        {{"mediaType", "video"}, {"cloudOnly", true}, {"downloadBytesPerSecond", options.cloudRate}});
    picture("cloud-broken", "IMG_0018.JPG", "IMG_0018.JPG",
            encoded(marked({800, 600}, QColor(0x7F, 0x8C, 0x8D)), "JPEG"),
            {{"cloudOnly", true}, {"downloadBytesPerSecond", options.cloudRate}, {"downloadFails", true}});

    if (options.extraPictures > 0) {
        // All the extra assets point at this one file, so asking for thousands adds manifest
        // entries but only one encode. Their names start at IMG_20000.JPG, clear of the numbered
        // files above.
        save(folder + "/DCIM/extra.jpg", encoded(marked({400, 300}, QColor(0xD3, 0x54, 0x00)), "JPEG"));
        for (int i = 0; i < options.extraPictures; ++i) {
            add(QStringLiteral("extra-%1").arg(i), "DCIM/extra.jpg",
                QStringLiteral("IMG_%1.JPG").arg(20000 + i), {{"width", 400}, {"height", 300}});
        }
    }

    auto idList = [](const QStringList& ids) { return QJsonArray::fromStringList(ids); };
    // The user library has the word "all" where the others list ids, so it takes in the extra
    // pictures too. Ids may repeat across albums: "png" is in both Favorites and Recently Deleted.
    const QJsonArray albums{
        QJsonObject{{"id", "smart-library"},
                    {"title", "Camera Roll"},
                    {"type", "smart"},
                    {"subtype", 209},
                    {"assets", "all"}},
        QJsonObject{{"id", "smart-videos"},
                    {"title", "Videos"},
                    {"type", "smart"},
                    {"subtype", 202},
                    {"assets", idList({"video-short", "video-clip", "video-long", "cloud-video"})}},
        QJsonObject{{"id", "smart-favorites"},
                    {"title", "Favorites"},
                    {"type", "smart"},
                    {"subtype", 203},
                    {"assets", idList({"png", "gif-upper", "live"})}},
        QJsonObject{{"id", "smart-screenshots"},
                    {"title", "Screenshots"},
                    {"type", "smart"},
                    {"subtype", 211},
                    {"assets", QJsonArray()}},
        QJsonObject{{"id", "smart-deleted"},
                    {"title", "Recently Deleted"},
                    {"type", "smart"},
                    {"subtype", 1000000201},
                    {"assets", idList({"jpeg-up", "png"})}},
        QJsonObject{{"id", "album-trip"},
                    {"title", "旅行"},
                    {"type", "album"},
                    {"subtype", 2},
                    {"assets", idList({"jpeg-right", "heic", "video-clip"})}},
        QJsonObject{{"id", "album-empty"},
                    {"title", "空相册"},
                    {"type", "album"},
                    {"subtype", 2},
                    {"assets", QJsonArray()}},
    };
    const QJsonObject manifest{
        {"authorization", options.authorization}, {"assets", assets}, {"albums", albums}};
    // An earlier library.json in the same folder is overwritten. The file paths inside are
    // relative to this folder, so the library can be read from wherever the folder lies.
    save(folder + "/library.json", QJsonDocument(manifest).toJson(QJsonDocument::Compact));
    return written;
}

} // namespace photo_fixture
