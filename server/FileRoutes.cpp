#include "FileRoutes.h"
#include "ServerText.h"

#include "ByteRanges.h"
#include "FileSender.h"
#include "HttpServer.h"
#include "Paths.h"
#include "PictureVariants.h"
#include "ServerContext.h"
#include "UploadReceiver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <memory>
#include <optional>

namespace {

using Method = HttpRequest::Method;

// The stored file a /files/ path names, open for reading; null unless it is a regular file
// really inside the folder (a link that leads out of it is not served).
std::unique_ptr<QFile> openServedFile(const QString& filesDir, const QString& requestPath) {
    const QString name = Paths::safeFileName(requestPath.mid(int(qstrlen("/files/"))));
    if (name.isEmpty()) {
        return nullptr;
    }
    const QString folder = QFileInfo(filesDir).canonicalFilePath();
    const QFileInfo info(QDir(filesDir).filePath(name));
    const QString real = info.canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')) ||
        !QFileInfo(real).isFile()) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(real);
    return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
}

QByteArray contentRange(const ByteRanges::Range& range, qint64 size) {
    return "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) + '/' +
           QByteArray::number(size);
}

void serveFile(const HttpRequest& request, const HttpReply& reply, ServerContext& context, QObject* owner) {
    const QString path = request.url().path(QUrl::FullyDecoded);
    auto file = openServedFile(context.filesDir, path);
    if (!file && PictureVariants::ensure(context.filesDir, path.mid(int(qstrlen("/files/"))))) {
        file = openServedFile(context.filesDir, path);
    }
    if (!file) {
        reply.json(QJsonObject{{str("error"), str("not found")}}, 404);
        return;
    }
    // Downloads are logged like interface calls, so a test sees whether a client resumed.
    context.requests.record(str("file.get"), 0,
                            QJsonObject{{str("path"), request.url().path(QUrl::FullyDecoded)},
                                        {str("range"), QString::fromLatin1(request.value("range"))}});
    const qint64 size = file->size();
    const QByteArray contentType = "application/octet-stream";
    const ByteRanges asked =
        request.hasHeader("range") ? ByteRanges::parse(request.value("range"), size) : ByteRanges{};
    if (asked.outcome == ByteRanges::Outcome::Unsatisfiable) {
        reply.send(416, "application/json", "{\"error\":\"range not satisfiable\"}",
                   {{"Content-Range", "bytes */" + QByteArray::number(size)}});
        return;
    }
    HttpReply::Headers headers{{"Accept-Ranges", "bytes"}};
    std::vector<FileSender::Segment> segments;
    int status = 200;
    qint64 length = size;
    if (asked.outcome == ByteRanges::Outcome::Whole) {
        headers.append({"Content-Type", contentType});
        segments.push_back({{}, 0, size});
    } else if (asked.ranges.size() == 1) {
        const auto& range = asked.ranges.front();
        status = 206;
        length = range.length();
        headers.append({"Content-Type", contentType});
        headers.append({"Content-Range", contentRange(range, size)});
        segments.push_back({{}, range.first, range.length()});
    } else {
        status = 206;
        const QByteArray boundary = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        headers.append({"Content-Type", "multipart/byteranges; boundary=" + boundary});
        length = 0;
        for (const auto& range : asked.ranges) {
            const QByteArray partHead = "\r\n--" + boundary + "\r\nContent-Type: " + contentType +
                                        "\r\nContent-Range: " + contentRange(range, size) + "\r\n\r\n";
            segments.push_back({partHead, 0, 0});
            segments.push_back({{}, range.first, range.length()});
            length += partHead.size() + range.length();
        }
        const QByteArray closing = "\r\n--" + boundary + "--\r\n";
        segments.push_back({closing, 0, 0});
        length += closing.size();
    }
    headers.append({"Content-Length", QByteArray::number(length)});
    reply.beginBody(status, headers);
    std::erase_if(segments, [](const FileSender::Segment& segment) {
        return segment.literal.isEmpty() && segment.length == 0;
    });
    FileSender::start(reply, std::move(file), std::move(segments), context.downloadBytesPerSecond, owner);
}

} // namespace

void installFileRoutes(HttpServer& http, ServerContext& context) {
    http.streamRoute(Method::Post, str("/upload"),
                     [&context](const HttpRequest& head, const HttpReply& reply) {
                         return UploadReceiver::open(head, reply, context);
                     });
    http.route(Method::Get, str("/files/"),
               [&context, &http](const HttpRequest& request, const HttpReply& reply) {
                   serveFile(request, reply, context, &http);
               });
}
