#include "ExifDate.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr qint64 kHeadBytes = 128 * 1024;
constexpr quint16 kTagDateTime = 0x0132;
constexpr quint16 kTagExifIfd = 0x8769;
constexpr quint16 kTagDateTimeOriginal = 0x9003;
constexpr quint16 kTagDateTimeDigitized = 0x9004;
constexpr quint16 kTypeAscii = 2;
constexpr quint16 kTypeLong = 4;
constexpr int kDateLength = 19; // "YYYY:MM:DD HH:MM:SS"

// A TIFF structure inside a byte range; every read is checked against the range.
class Tiff {
public:
    Tiff(const QByteArray& data, qsizetype start, qsizetype size)
        : m_data(data), m_start(start), m_size(size) {}

    bool readHeader() {
        if (m_size < 8) {
            return false;
        }
        const char* p = m_data.constData() + m_start;
        if (p[0] == 'I' && p[1] == 'I') {
            m_bigEndian = false;
        } else if (p[0] == 'M' && p[1] == 'M') {
            m_bigEndian = true;
        } else {
            return false;
        }
        return u16(2) == 42;
    }
    [[nodiscard]] std::optional<quint32> firstIfd() const { return u32(4); }

    // The tag's ASCII date or the LONG value, within one IFD.
    [[nodiscard]] std::optional<QDateTime> date(quint32 ifd, quint16 tag) const {
        const auto entry = find(ifd, tag, kTypeAscii);
        if (!entry) {
            return std::nullopt;
        }
        const auto count = u32(*entry + 4);
        const auto offset = u32(*entry + 8);
        if (!count || !offset || *count < quint32(kDateLength) || !inside(*offset, kDateLength)) {
            return std::nullopt;
        }
        const QByteArray text = m_data.mid(m_start + *offset, kDateLength);
        QDateTime when =
            QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        if (!when.isValid()) {
            return std::nullopt;
        }
        return when;
    }
    [[nodiscard]] std::optional<quint32> pointer(quint32 ifd, quint16 tag) const {
        const auto entry = find(ifd, tag, kTypeLong);
        return entry ? u32(*entry + 8) : std::nullopt;
    }

private:
    [[nodiscard]] bool inside(quint64 offset, quint64 length) const {
        return offset <= quint64(m_size) && length <= quint64(m_size) - offset;
    }
    [[nodiscard]] std::optional<quint16> u16(quint64 offset) const {
        if (!inside(offset, 2)) {
            return std::nullopt;
        }
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_start + offset);
        return m_bigEndian ? quint16((p[0] << 8) | p[1]) : quint16((p[1] << 8) | p[0]);
    }
    [[nodiscard]] std::optional<quint32> u32(quint64 offset) const {
        const auto high = u16(offset + (m_bigEndian ? 0 : 2));
        const auto low = u16(offset + (m_bigEndian ? 2 : 0));
        if (!high || !low) {
            return std::nullopt;
        }
        return (quint32(*high) << 16) | *low;
    }
    // The offset of the tag's 12-byte entry when it has the type.
    [[nodiscard]] std::optional<quint64> find(quint32 ifd, quint16 tag, quint16 type) const {
        const auto count = u16(ifd);
        if (!count) {
            return std::nullopt;
        }
        for (quint32 i = 0; i < *count; ++i) {
            const quint64 entry = quint64(ifd) + 2 + quint64(i) * 12;
            const auto entryTag = u16(entry);
            if (!entryTag) {
                return std::nullopt;
            }
            if (*entryTag == tag) {
                const auto entryType = u16(entry + 2);
                return entryType == type ? std::optional<quint64>(entry) : std::nullopt;
            }
        }
        return std::nullopt;
    }

    const QByteArray& m_data;
    qsizetype m_start;
    qsizetype m_size;
    bool m_bigEndian = false;
};

std::optional<QDateTime> dateOfTiff(const QByteArray& data, qsizetype start, qsizetype size) {
    Tiff tiff(data, start, size);
    const auto ifd0 = tiff.readHeader() ? tiff.firstIfd() : std::nullopt;
    if (!ifd0) {
        return std::nullopt;
    }
    if (const auto exif = tiff.pointer(*ifd0, kTagExifIfd)) {
        for (const quint16 tag : {kTagDateTimeOriginal, kTagDateTimeDigitized}) {
            if (auto when = tiff.date(*exif, tag)) {
                return when;
            }
        }
    }
    return tiff.date(*ifd0, kTagDateTime);
}

// The TIFF inside the JPEG's APP1 "Exif" segment.
std::optional<QDateTime> dateOfJpeg(const QByteArray& data) {
    qsizetype at = 2;
    while (at + 4 <= data.size()) {
        if (uchar(data[at]) != 0xFF) {
            return std::nullopt;
        }
        const uchar marker = uchar(data[at + 1]);
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) { // the picture starts: no EXIF before it
            return std::nullopt;
        }
        const qsizetype length = (qsizetype(uchar(data[at + 2])) << 8) | uchar(data[at + 3]);
        if (length < 2) {
            return std::nullopt;
        }
        const qsizetype body = at + 4;
        const qsizetype bodySize = std::min(length - 2, data.size() - body);
        if (marker == 0xE1 && bodySize > 6 && data.mid(body, 6) == QByteArray("Exif\0\0", 6)) {
            return dateOfTiff(data, body + 6, bodySize - 6);
        }
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> ExifDate::ofData(const QByteArray& data) {
    if (data.size() >= 4 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8) {
        return dateOfJpeg(data);
    }
    if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4))) {
        return dateOfTiff(data, 0, data.size());
    }
    return std::nullopt;
}

std::optional<QDateTime> ExifDate::ofFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return ofData(file.read(kHeadBytes));
}
