/*
 * Draws a simple PNG for a name and size taken from the URL. The colours come from a hash of the
 * name, so the same URL gives the same picture and a kept copy stays right. serve() checks the
 * path and size on the answering thread; the drawing runs on a worker through DrawnPictures.
 */
#include "GoodsPictureRoutes.h"

#include "DrawnPictures.h"
#include "HttpServer.h"
#include "ServerText.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace {

constexpr int kMaxSide = 1600;

QByteArray picture(const QString& name, int width, int height) {
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Scales a byte to the hue range 0 to 359: 128 gives 128 * 359 / 255 = 180. The saturation
    // stays between 90 and 169.
    const QColor base = QColor::fromHsv(quint8(digest[0]) * 359 / 255, 90 + quint8(digest[1]) % 80, 200);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(base.lighter(125));
    const int side = std::min(width, height);
    painter.drawEllipse(QPoint(width / 2, height / 2), side / 3, side / 3);
    painter.setBrush(base.darker(115));
    // A strip along the bottom: at height 200 it starts at 175 and is 25 high.
    painter.drawRect(0, height - height / 8, width, height / 8);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

constexpr qsizetype kCacheBytes = 32 * 1024 * 1024;
constexpr int kMaxJobs = 64;

void serve(DrawnPictures& pictures, const HttpRequest& request, const HttpReply& reply) {
    static const QRegularExpression pattern(
        QStringLiteral("^/goods/pictures/([A-Za-z0-9_]{1,64})_(\\d{1,4})x(\\d{1,4})\\.png$"));
    const QRegularExpressionMatch match = pattern.match(request.url().path());
    const int width = match.hasMatch() ? match.captured(2).toInt() : 0;
    const int height = match.hasMatch() ? match.captured(3).toInt() : 0;
    // A path that does not match has size 0 and falls out here too; four digits allow up to 9999,
    // so the upper bound is still needed.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        reply.json(QJsonObject{{str("error"), str("not found")}}, 404);
        return;
    }
    pictures.serve(reply, match.captured(0),
                   [name = match.captured(1), width, height] { return picture(name, width, height); });
}

} // namespace

void installGoodsPictureRoutes(HttpServer& http) {
    auto* pictures = new DrawnPictures(kMaxJobs, kCacheBytes, &http);
    http.route(
        HttpRequest::Method::Get, str("/goods/pictures/"),
        [pictures](const HttpRequest& request, const HttpReply& reply) { serve(*pictures, request, reply); });
}
