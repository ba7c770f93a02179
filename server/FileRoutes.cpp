#include "FileRoutes.h"
#include "ServerText.h"

#include "HttpServer.h"
#include "MultipartForm.h"
#include "Paths.h"
#include "ServerContext.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

using Method = QHttpServerRequest::Method;

constexpr int kUploadOk = 100;
constexpr int kUploadRejected = 104;
constexpr int kThrottleTicksPerSecond = 10;

struct ByteRange {
    qint64 first = 0;
    qint64 last = 0; // inclusive
};

// One "bytes=" range of a Range header against a file of the size; nullopt when unsatisfiable.
// Multiple ranges are answered with the first one only.
std::optional<ByteRange> parseRange(const QByteArray& header, qint64 size) {
    if (!header.startsWith("bytes=") || size <= 0) {
        return std::nullopt;
    }
    const QByteArray spec = header.mid(6).split(',').first().trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) {
        return std::nullopt;
    }
    bool firstOk = false;
    bool lastOk = false;
    const QByteArray firstText = spec.left(dash).trimmed();
    const QByteArray lastText = spec.mid(dash + 1).trimmed();
    if (firstText.isEmpty()) {
        const qint64 suffix = lastText.toLongLong(&lastOk);
        if (!lastOk || suffix <= 0) {
            return std::nullopt;
        }
        return ByteRange{std::max<qint64>(0, size - suffix), size - 1};
    }
    const qint64 first = firstText.toLongLong(&firstOk);
    qint64 last = lastText.isEmpty() ? size - 1 : lastText.toLongLong(&lastOk);
    if (!firstOk || (!lastText.isEmpty() && !lastOk) || first < 0 || first >= size || last < first) {
        return std::nullopt;
    }
    return ByteRange{first, std::min(last, size - 1)};
}

QString storedName(const QString& fileName) {
    const QString safe = Paths::safeFileName(fileName);
    const QString prefix = QStringLiteral("%1%2")
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    return safe.isEmpty() ? prefix : prefix + QLatin1Char('_') + safe;
}

void streamThrottled(const HttpReply& reply, QByteArray body, qint64 bytesPerSecond, QObject* context) {
    const qint64 piece = std::max<qint64>(1, bytesPerSecond / kThrottleTicksPerSecond);
    auto* timer = new QTimer(context);
    auto offset = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, reply, body = std::move(body), piece, offset] {
        if (!reply.alive() || *offset >= body.size()) {
            timer->deleteLater();
            return;
        }
        reply.writeBody(body.mid(*offset, piece));
        *offset += piece;
    });
    timer->start(1000 / kThrottleTicksPerSecond);
}

void serveFile(const QHttpServerRequest& request, const HttpReply& reply, ServerContext& context,
               QObject* timerParent) {
    const QString name =
        Paths::safeFileName(request.url().path(QUrl::FullyDecoded).mid(int(qstrlen("/files/"))));
    QFile file(QDir(context.filesDir).filePath(name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reply.json(QJsonObject{{str("error"), str("not found")}}, 404);
        return;
    }
    const qint64 size = file.size();
    const QByteArray rangeHeader = request.value("range");
    int status = 200;
    HttpReply::Headers headers{{"Accept-Ranges", "bytes"}, {"Content-Type", "application/octet-stream"}};
    QByteArray body;
    if (!rangeHeader.isEmpty()) {
        const auto range = parseRange(rangeHeader, size);
        if (!range) {
            reply.send(416, "application/json", "{\"error\":\"range not satisfiable\"}",
                       {{"Content-Range", "bytes */" + QByteArray::number(size)}});
            return;
        }
        file.seek(range->first);
        body = file.read(range->last - range->first + 1);
        status = 206;
        headers.append({"Content-Range", "bytes " + QByteArray::number(range->first) + '-' +
                                             QByteArray::number(range->last) + '/' +
                                             QByteArray::number(size)});
    } else {
        body = file.readAll();
    }
    headers.append({"Content-Length", QByteArray::number(body.size())});
    reply.beginBody(status, headers);
    if (context.downloadBytesPerSecond > 0) {
        streamThrottled(reply, std::move(body), context.downloadBytesPerSecond, timerParent);
    } else {
        reply.writeBody(body);
    }
}

void acceptUpload(const QHttpServerRequest& request, const HttpReply& reply, ServerContext& context) {
    if (auto failure = context.faults.takeFailure(str("upload"))) {
        if (!failure->drop) {
            reply.json(QJsonObject{{str("code"), failure->code}, {str("msg"), failure->msg}});
        }
        return;
    }
    const auto form = MultipartForm::parse(request.value("content-type"), request.body());
    if (!form) {
        reply.json(QJsonObject{{str("code"), kUploadRejected}, {str("msg"), str("不是有效的表单")}}, 400);
        return;
    }
    QJsonArray urls;
    QDir().mkpath(context.filesDir);
    for (const auto& part : form->parts) {
        if (part.fileName.isEmpty()) {
            continue;
        }
        const QString name = storedName(part.fileName);
        QFile out(QDir(context.filesDir).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(part.data) != part.data.size()) {
            reply.json(QJsonObject{{str("code"), 102}, {str("msg"), str("文件保存失败")}}, 500);
            return;
        }
        urls.append(context.baseUrl.toString() + QStringLiteral("/files/") +
                    QString::fromUtf8(QUrl::toPercentEncoding(name)));
    }
    if (urls.isEmpty()) {
        reply.json(QJsonObject{{str("code"), kUploadRejected}, {str("msg"), str("没有文件")}}, 400);
        return;
    }
    reply.json(QJsonObject{{str("code"), kUploadOk}, {str("urls"), urls}});
}

} // namespace

void installFileRoutes(HttpServer& http, ServerContext& context) {
    http.route(Method::Post, str("/upload"),
               [&context](const QHttpServerRequest& request, const HttpReply& reply) {
                   acceptUpload(request, reply, context);
               });
    http.route(Method::Get, str("/files/"),
               [&context, &http](const QHttpServerRequest& request, const HttpReply& reply) {
                   serveFile(request, reply, context, &http);
               });
}
