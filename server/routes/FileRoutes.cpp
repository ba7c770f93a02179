/*
 * Receives uploads at /upload and serves downloads under /files/, whole or in ranges. serveFile()
 * looks for a stored file first; failing that, VariantMaker reads the name as a variant of one,
 * and takes the copy from its cache or has the workshop make it. Stored files and kept copies both
 * leave through sendFile(), which logs the request, sets the headers and hands the open file to
 * FileSender. VariantMaker's cache and list of failures are used on the workshop's owning thread;
 * the render runs on a worker.
 */
#include "FileRoutes.h"
#include "ServerText.h"

#include "ByteRanges.h"
#include "FileSender.h"
#include "HttpServer.h"
#include "Paths.h"
#include "PictureVariants.h"
#include "PictureWorkshop.h"
#include "ServerContext.h"
#include "StoredFiles.h"
#include "UploadReceiver.h"
#include "VariantCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>

#include <memory>
#include <optional>

namespace {

using Method = HttpRequest::Method;

// The stored file of that name, open for reading; null when there is none.
std::unique_ptr<QFile> openStoredFile(const QString& filesDir, const QString& name) {
    const QString path = StoredFiles::pathOf(filesDir, name);
    if (path.isEmpty()) {
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
}

// Both ends are inclusive, so the first 100 bytes of 1000 read "bytes 0-99/1000".
QByteArray contentRange(const ByteRanges::Range& range, qint64 size) {
    return "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.last) + '/' +
           QByteArray::number(size);
}

void notFound(const HttpReply& reply) {
    reply.json(QJsonObject{{str("error"), str("not found")}}, 404);
}

void sendFile(const HttpRequest& request, const HttpReply& reply, ServerContext& context,
              std::unique_ptr<QFile> file, QObject* owner) {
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
        // The length counts part heads and the closing line as well as the data: two heads of 120
        // bytes, ranges of 100 and 50 and a closing of 24 make 414. It must match the segments,
        // since it goes out before them as Content-Length.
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
    // An empty file yields a segment with nothing to send; it is dropped, and the reply then has
    // headers only.
    std::erase_if(segments, [](const FileSender::Segment& segment) {
        return segment.literal.isEmpty() && segment.length == 0;
    });
    FileSender::start(reply, std::move(file), std::move(segments), context.downloadBytesPerSecond, owner);
}

// The made copies of stored pictures and videos (see PictureVariants.h): looked up in the
// bounded cache, else made by the workshop and kept.
class VariantMaker : public QObject {
public:
    VariantMaker(ServerContext& context, QObject* parent)
        : QObject(parent), m_context(context),
          m_cache(cacheFolder(context.filesDir, "variants"), kCacheBytes, kCacheFiles),
          m_posters(cacheFolder(context.filesDir, "posters")), m_workshop(kMaxJobs, this) {
        QDir().mkpath(m_posters);
    }

    void serve(const HttpRequest& request, const HttpReply& reply, const QString& name, QObject* owner) {
        const auto variant = PictureVariants::parse(name);
        // The source is looked up even when a copy may be kept, so a variant is not served once
        // its source is gone.
        if (!variant || StoredFiles::pathOf(m_context.filesDir, variant->source).isEmpty()) {
            notFound(reply);
            return;
        }
        if (const auto unmakeable = m_unmakeable.constFind(name); unmakeable != m_unmakeable.cend()) {
            refuse(reply, *unmakeable);
            return;
        }
        if (auto kept = openKept(name)) {
            sendFile(request, reply, m_context, std::move(kept), owner);
            return;
        }
        const QString sourcePath = QDir(m_context.filesDir).filePath(variant->source);
        // Named by the source alone, so the variants of one source share a poster path. The
        // workshop runs jobs on one source one at a time, so two renders do not use that path at
        // once.
        const QString posterPath = QDir(m_posters).filePath(
            QString::fromLatin1(
                QCryptographicHash::hash(variant->source.toUtf8(), QCryptographicHash::Sha1).toHex()) +
            str(".jpg"));
        QPointer<QObject> guard(owner);
        const bool queued = m_workshop.run(
            variant->source, name,
            [request = *variant, sourcePath, posterPath] {
                return PictureVariants::render(request, sourcePath, posterPath);
            },
            [this, request, reply, name, guard](const PictureWorkshop::Made& made) {
                // Checked by each waiter for itself: one whose client has left neither stores nor
                // answers, while the others on the same run still do.
                if (!guard || !reply.alive()) {
                    return;
                }
                const QByteArray& bytes = made.bytes;
                if (bytes.isEmpty()) {
                    // A file that does not decode is not decoded again for every asker.
                    if (m_unmakeable.size() >= kMaxUnmakeable) {
                        m_unmakeable.clear();
                    }
                    m_unmakeable.insert(name, made.refusal);
                    refuse(reply, made.refusal);
                    return;
                }
                m_cache.store(name, bytes);
                // Sent from the file just stored, so ranges, the speed limit and the log work as
                // for a stored file. The plain reply is for bytes that could not be kept or
                // reopened, such as a copy over the cache's bound.
                if (auto kept = openKept(name)) {
                    sendFile(request, reply, m_context, std::move(kept), guard);
                } else {
                    reply.send(200, "application/octet-stream", bytes);
                }
            });
        if (!queued) {
            reply.send(503, "application/json", "{\"error\":\"busy\"}", {{"Retry-After", "1"}});
        }
    }

private:
    static constexpr qint64 kCacheBytes = 64LL * 1024 * 1024;
    static constexpr int kCacheFiles = 4096;
    static constexpr int kMaxJobs = 64;
    static constexpr int kMaxUnmakeable = 1024;

    // A picture that cannot be made smaller here is refused with why; a file that is no picture
    // has no variants.
    static void refuse(const HttpReply& reply, const QString& why) {
        if (why.isEmpty()) {
            notFound(reply);
            return;
        }
        reply.json(QJsonObject{{str("error"), why}}, 422);
    }

    // For "/srv/data/files" and "variants" this gives "/srv/data/variants". A trailing slash on
    // filesDir would put the folder inside it.
    static QString cacheFolder(const QString& filesDir, const char* leaf) {
        // Beside the stored files, never among them: a made copy is no source of another.
        return QFileInfo(filesDir).absolutePath() + QLatin1Char('/') + QLatin1String(leaf);
    }

    // Looking up the path also marks the copy as used. Null covers a file that is gone from the
    // folder as well; serve() then has it made again.
    std::unique_ptr<QFile> openKept(const QString& name) {
        const QString path = m_cache.pathOf(name);
        if (path.isEmpty()) {
            return nullptr;
        }
        auto file = std::make_unique<QFile>(path);
        return file->open(QIODevice::ReadOnly) ? std::move(file) : nullptr;
    }

    ServerContext& m_context;
    VariantCache m_cache;
    QString m_posters;
    QHash<QString, QString> m_unmakeable; // name: why not (empty: no picture)
    // Declared last and so destroyed first, waiting for its workers while the other members still
    // exist. Being a member, it leaves its QObject parent's child list before that parent would
    // delete it.
    PictureWorkshop m_workshop;
};

void serveFile(const HttpRequest& request, const HttpReply& reply, ServerContext& context,
               VariantMaker& variants, QObject* owner) {
    // Decoded before it is cleaned, so an escaped slash such as "%2F" is a real one when
    // safeFileName() sees it.
    const QString name =
        Paths::safeFileName(request.url().path(QUrl::FullyDecoded).mid(int(qstrlen("/files/"))));
    if (auto file = openStoredFile(context.filesDir, name)) {
        sendFile(request, reply, context, std::move(file), owner);
        return;
    }
    variants.serve(request, reply, name, owner);
}

} // namespace

void installFileRoutes(HttpServer& http, ServerContext& context) {
    // Done before the upload route is installed, so no upload under way can lose its file.
    UploadReceiver::clearLeftovers(context.filesDir);
    http.streamRoute(Method::Post, str("/upload"),
                     [&context](const HttpRequest& head, const HttpReply& reply) {
                         return UploadReceiver::open(head, reply, context);
                     });
    auto* variants = new VariantMaker(context, &http);
    http.route(Method::Get, str("/files/"),
               [&context, &http, variants](const HttpRequest& request, const HttpReply& reply) {
                   serveFile(request, reply, context, *variants, &http);
               });
}
