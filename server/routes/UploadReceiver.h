#pragma once

#include "BodySink.h"
#include "HttpServer.h"
#include "MultipartReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QString>

#include <memory>
#include <vector>

struct ServerContext;

// Receives one multipart upload straight to disk: each file part goes to a hidden temporary
// file as it arrives, and only when the whole body has come in well are they all moved to
// their stored names; any failure, or a peer that leaves, removes every part written so far.
// Names with control characters are refused; long names are shortened, keeping the extension.
// Each upload draws on its user's allowance (quota and rate, ServerContext::uploads): one past it
// is refused before anything is written, and only the stored files stay counted. A file that the
// user's uploads kept before, under the same name and with the same bytes, is answered with its
// earlier address and not kept (nor counted) again.
class UploadReceiver : public BodySink {
public:
    static constexpr qint64 kMaxBodyBytes = 2LL * 1024 * 1024 * 1024;
    static constexpr int kMaxParts = 32;
    static constexpr int kMaxFiles = 16;
    static constexpr qsizetype kMaxFieldBytes = 64 * 1024;
    // Bytes (UTF-8) of a stored file's own name, after the random prefix.
    static constexpr qsizetype kMaxNameBytes = 120;

    // The sink for an upload request, or null when it has been answered already: no
    // signed-in session (cookie "session_id"), not a form, too large, past the user's allowance,
    // or a failure set by tests.
    static std::unique_ptr<BodySink> open(const HttpRequest& head, const HttpReply& reply,
                                          ServerContext& context);

    // Removes the temporary files that uploads cut off with the server itself (killed, or the
    // machine gone) left in the files folder; for when the server starts, before any upload.
    static void clearLeftovers(const QString& filesDir);
    [[nodiscard]] static QString incomingDir(const QString& filesDir);

    // The name a file is stored under: a random prefix and the sent name, made safe and short.
    [[nodiscard]] static QString storedName(const QString& sentName);
    // False for names that hold control characters.
    [[nodiscard]] static bool acceptableName(const QString& sentName);

    // uid: the uploading user, whose allowance holds heldBytes for this upload.
    UploadReceiver(const QByteArray& boundary, const HttpReply& reply, ServerContext& context, qint64 uid,
                   qint64 heldBytes);
    ~UploadReceiver() override;

    bool write(QByteArrayView piece) override;
    void finish() override;

private:
    struct StoredPart {
        QString tempPath;
        QString name;
        bool moved = false;
        QString sentName;
        std::unique_ptr<QCryptographicHash> content; // of the bytes as they arrive
        qint64 bytes = 0;
    };

    // The file as the user's earlier uploads may have kept it: the sent name and the content.
    [[nodiscard]] static QByteArray keyOf(const StoredPart& part);

    bool beginPart(const QString& fieldName, const QString& fileName);
    bool partData(QByteArrayView data);
    bool endPart();
    // Answers with the error, removes what was written and stops the reader.
    bool refuse(int status, int code, const QString& msg);
    // The same for the current part that could not be written, with why (a full disk).
    bool refuseWrite();
    // The same for a file that could not be made in the folder, with why (a read-only folder).
    bool refuseMaking(const QString& folder);
    void removeWritten();

    HttpReply m_reply;
    ServerContext& m_context;
    MultipartReader m_reader;
    QString m_incomingDir;
    std::vector<StoredPart> m_parts;
    std::unique_ptr<QFile> m_current;
    qsizetype m_fieldBytes = -1; // -1 when the current part is a file
    int m_partCount = 0;
    bool m_answered = false;
    bool m_swallowing = false; // refused for what the server could not write: the body is dropped
    qint64 m_uid;
    qint64 m_heldBytes;
    qint64 m_storedBytes = 0; // of file data written
};
