/*
 * Turns template rows into notice contents, wraps them as pushes, and draws the banner picture.
 * Seeding walks the template table, builds each content with its link data and adds the push to
 * the user's store. The banner is written separately, straight to the files folder, and uses
 * neither the store nor the templates.
 */
#include "NoticeTemplates.h"

#include "Clock.h"
#include "DataStore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace notice_templates {

QJsonObject content(const DataStore& store, const QString& tplId, bool withLink, const QString& baseUrl,
                    qint64 msgType) {
    for (const QJsonValue& row : store.table(kTable)) {
        if (row.toObject().value(QStringLiteral("tpl_id")).toString() != tplId) {
            continue;
        }
        // Replacing in the serialised text reaches "{base}" at any depth of the row, with no walk
        // through nested objects.
        const QString text = QString::fromUtf8(QJsonDocument(row.toObject()).toJson(QJsonDocument::Compact))
                                 .replace(QStringLiteral("{base}"), baseUrl);
        QJsonObject notice = QJsonDocument::fromJson(text.toUtf8()).object();
        if (!withLink) {
            notice.remove(QStringLiteral("link_data"));
        }
        if (msgType > 0) {
            notice.insert(QStringLiteral("msg_type"), msgType);
        }
        // Seconds with a fraction: 1500 ms becomes 1.5.
        notice.insert(QStringLiteral("time"), double(Clock::nowMs()) / 1000.0);
        return notice;
    }
    return {};
}

QJsonObject push(const QJsonObject& content) {
    // The content travels as a string of compact JSON, not as a nested object, so a reader has to
    // parse it a second time.
    return QJsonObject{{QStringLiteral("code"), 2},
                       {QStringLiteral("read_state"), 0},
                       {QStringLiteral("content"),
                        QString::fromUtf8(QJsonDocument(content).toJson(QJsonDocument::Compact))}};
}

void seedDemoNotices(DataStore& store, qint64 uid, const QString& baseUrl) {
    for (const QJsonValue& row : store.table(kTable)) {
        const QString tplId = row.toObject().value(QStringLiteral("tpl_id")).toString();
        store.addPush(uid, push(content(store, tplId, true, baseUrl)));
    }
}

void writeDemoNoticeBanner(const QString& filesDir) {
    // A 24-bit BMP needs no image library: a header, then rows bottom-up padded to 4 bytes.
    const int width = 335;
    const int height = 145;
    // Rounds up to a multiple of 4: 335 pixels take 1005 bytes, which become 1008, and 145 such
    // rows make 146160.
    const int rowBytes = (width * 3 + 3) & ~3;
    const quint32 pixelBytes = quint32(rowBytes * height);
    QByteArray bmp;
    QDataStream out(&bmp, QIODevice::WriteOnly);
    // BMP fields are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
    out << quint32(54 + pixelBytes) << quint32(0) << quint32(54);
    out << quint32(40) << qint32(width) << qint32(height) << quint16(1) << quint16(24) << quint32(0)
        << pixelBytes << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    // A positive height in the header means the bottom row comes first, so y, counted from the
    // top, runs downwards.
    for (int y = height - 1; y >= 0; --y) {
        // The zero fill also supplies the 3 padding bytes that the pixel loop never reaches.
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            // From the brand red at the left to a warm orange at the right, lighter towards the bottom.
            const double t = double(x) / (width - 1);
            const double light = 0.25 * double(y) / (height - 1);
            const int red = 255;
            // The light share blends towards 255: green at the left edge goes from 23 at the top
            // to 81 at the bottom, where light is 0.25.
            const int green = int((23 + t * (170 - 23)) * (1 - light) + 255 * light);
            const int blue = int((75 + t * (36 - 75)) * (1 - light) + 255 * light);
            // BMP stores each pixel as blue, green, red.
            row[x * 3] = char(blue);
            row[x * 3 + 1] = char(green);
            row[x * 3 + 2] = char(red);
        }
        out.writeRawData(row.constData(), int(row.size()));
    }
    // Opening a file does not create its folder, so the path is made first. If the file cannot be
    // opened, nothing is written and the caller is not told.
    QDir().mkpath(filesDir);
    QFile file(filesDir + QStringLiteral("/notice_banner.bmp"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bmp);
    }
}

} // namespace notice_templates
