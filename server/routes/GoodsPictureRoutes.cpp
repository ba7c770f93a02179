#include "GoodsPictureRoutes.h"

#include "HttpServer.h"
#include "PictureWorkshop.h"
#include "ServerText.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr int kMaxSide = 1600;

QByteArray picture(const QString& name, int width, int height) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    const QColor base = QColor::fromHsv(quint8(digest[0]) * 359 / 255, 90 + quint8(digest[1]) % 80, 200);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base.lighter(125));
    const int side = std::min(width, height);
    painter.drawEllipse(QPoint(width / 2, height / 2), side / 3, side / 3);
    painter.setBrush(base.darker(115));
    painter.drawRect(0, height - height / 8, width, height / 8);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The drawn pictures, kept within a bound on their bytes; drawing happens in the workshop.
class GoodsPictures : public QObject {
public:
    explicit GoodsPictures(QObject* parent) : QObject(parent), m_workshop(kMaxJobs, this) {
        m_drawn.setMaxCost(kCacheBytes);
    }

    void serve(const HttpRequest& request, const HttpReply& reply) {
        static const QRegularExpression pattern(
            QStringLiteral("^/goods/pictures/([A-Za-z0-9_]{1,64})_(\\d{1,4})x(\\d{1,4})\\.png$"));
        const QRegularExpressionMatch match = pattern.match(request.url().path());
        const int width = match.hasMatch() ? match.captured(2).toInt() : 0;
        const int height = match.hasMatch() ? match.captured(3).toInt() : 0;
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
            reply.json(QJsonObject{{str("error"), str("not found")}}, 404);
            return;
        }
        const QString key = match.captured(0);
        if (const QByteArray* drawn = m_drawn.object(key)) {
            send(reply, *drawn);
            return;
        }
        const bool queued = m_workshop.run(
            key, key, [name = match.captured(1), width, height] { return picture(name, width, height); },
            [this, reply, key](const QByteArray& bytes) {
                m_drawn.insert(key, new QByteArray(bytes),
                               int(std::min<qsizetype>(bytes.size(), kCacheBytes)));
                send(reply, bytes);
            });
        if (!queued) {
            reply.send(503, "application/json", "{\"error\":\"busy\"}", {{"Retry-After", "1"}});
        }
    }

private:
    static constexpr int kCacheBytes = 32 * 1024 * 1024;
    static constexpr int kMaxJobs = 64;

    static void send(const HttpReply& reply, const QByteArray& bytes) {
        reply.send(200, "image/png", bytes, {{"Cache-Control", "max-age=86400"}});
    }

    QCache<QString, QByteArray> m_drawn;
    PictureWorkshop m_workshop;
};

} // namespace

void installGoodsPictureRoutes(HttpServer& http) {
    auto* pictures = new GoodsPictures(&http);
    http.route(
        HttpRequest::Method::Get, str("/goods/pictures/"),
        [pictures](const HttpRequest& request, const HttpReply& reply) { pictures->serve(request, reply); });
}
