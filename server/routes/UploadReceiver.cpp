/*
 * Receives a multipart upload piece by piece and keeps all its files or none. The static open
 * judges the request's head and picks the sink for the body; an accepted upload gets an
 * UploadReceiver, whose write feeds a MultipartReader that calls back beginPart, partData and
 * endPart. Files grow under temporary names until finish moves them into place, settles the user's
 * allowance and answers with their URLs. The callbacks and write share m_answered, which keeps it
 * to one answer, and m_swallowing, which lets a body run on after a failed write.
 */
#include "UploadReceiver.h"

#include "Clock.h"
#include "Paths.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "ServerText.h"
#include "StoredFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <utility>

namespace {

// In this code kUploadRejected goes with faults of the request or its sender, and kUploadFailed
// with storage or database faults on the server.
constexpr int kUploadOk = 100;
constexpr int kUploadFailed = 102;
constexpr int kUploadRejected = 104;
// Counts the dot as well, so at most 15 characters may follow it.
constexpr qsizetype kMaxExtensionChars = 16;

// Always 16 digits: each 32-bit half is padded with zeros to 8.
QString randomHex() {
    return QStringLiteral("%1%2")
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// The longest head of text, in whole characters, whose UTF-8 takes at most maxBytes.
QString utf8Head(const QString& text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // For "a好b" and 4 bytes the count runs 1, 4, 5, so the cut falls before b and "a好" is
        // returned. A surrogate pair counts 4 bytes at once and is stepped over whole, so it is
        // never split.
        bytes += pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        if (bytes > maxBytes) {
            return text.left(i);
        }
        i += pair ? 1 : 0;
    }
    return text;
}

QString shortened(const QString& name) {
    if (name.toUtf8().size() <= UploadReceiver::kMaxNameBytes) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts no extension, and neither does one followed by a long tail; such
    // names are simply cut at the end. Otherwise the base gives way and the extension survives.
    const QString extension = dot > 0 && name.size() - dot <= kMaxExtensionChars ? name.mid(dot) : QString();
    const QString base = name.left(name.size() - extension.size());
    return utf8Head(base, UploadReceiver::kMaxNameBytes - extension.toUtf8().size()) + extension;
}

// The HTTP status comes before the body's code; both are plain ints, so swapped arguments would
// compile.
void answer(const HttpReply& reply, int status, int code, const QString& msg) {
    reply.json(QJsonObject{{str("code"), code}, {str("msg"), msg}}, status);
}

// Swallows a body and answers (or not) when it is in, for the failures tests ask for: the
// envelope of the rule's code and message, or its raw text, with its HTTP status.
class CannedAnswer : public BodySink {
public:
    CannedAnswer(const HttpReply& reply, FaultInjector::Failure failure)
        : m_reply(reply), m_failure(std::move(failure)) {}
    bool write(QByteArrayView) override { return true; }
    void finish() override {
        // Returning without a reply leaves the client with no answer at all.
        if (m_failure.drop) {
            return;
        }
        if (m_failure.hasRaw) {
            m_reply.send(m_failure.status, "application/json", m_failure.raw.toUtf8());
        } else {
            m_reply.json(QJsonObject{{str("code"), m_failure.code}, {str("msg"), m_failure.msg}},
                         m_failure.status);
        }
    }

private:
    HttpReply m_reply;
    FaultInjector::Failure m_failure;
};

// Swallows the body of an upload refused before it was read. A client that sends its whole body
// before it reads the answer (Qt's does) would else have the answer reset away under it when
// the connection closed on its unread bytes, and take the refusal for a broken connection worth
// trying again. The body is within kMaxBodyBytes and must keep moving, as any upload's.
class DiscardedBody : public BodySink {
public:
    bool write(QByteArrayView) override { return true; }
    void finish() override {}
};

} // namespace

// Each refusal is answered here. A null result means that no sink takes the body, while
// DiscardedBody still reads it after the answer. The order matters: scripted failures are taken
// only after the login and size checks, so requests refused there do not use them up, and the
// allowance is asked last, so no earlier exit has a hold to give back.
std::unique_ptr<BodySink> UploadReceiver::open(const HttpRequest& head, const HttpReply& reply,
                                               ServerContext& context) {
    const QString session =
        SessionStore::fromCookie(QString::fromUtf8(head.value("cookie")), str("session_id"));
    if (session.isEmpty() || context.sessions.userOf(session) == 0) {
        answer(reply, 401, kUploadRejected, str("请先登录"));
        return nullptr;
    }
    const qint64 length = head.contentLength();
    if (length > kMaxBodyBytes) {
        answer(reply, 413, kUploadRejected, str("文件太大"));
        return nullptr;
    }
    if (auto failure = context.faults.takeFailure(str("upload"))) {
        return std::make_unique<CannedAnswer>(reply, *std::move(failure));
    }
    const QByteArray boundary = MultipartReader::boundaryOf(head.value("content-type"));
    if (boundary.isEmpty()) {
        answer(reply, 400, kUploadRejected, str("不是有效的表单"));
        return nullptr;
    }
    const qint64 uid = context.sessions.userOf(session);
    const auto verdict = context.uploads.begin(uid, length, Clock::nowSeconds());
    if (verdict != UploadAllowance::Verdict::Granted) {
        answer(reply, verdict == UploadAllowance::Verdict::TooOften ? 429 : 413, kUploadRejected,
               UploadAllowance::refusalText(verdict));
        return std::make_unique<DiscardedBody>();
    }
    // From here the receiver owns the hold of length bytes, and its destructor or finish gives it
    // back.
    return std::make_unique<UploadReceiver>(boundary, reply, context, uid, length);
}

bool UploadReceiver::acceptableName(const QString& sentName) {
    // The line and paragraph separators are tested by name because Unicode does not class them as
    // control characters; a tab or a line feed is caught by the category.
    return std::none_of(sentName.begin(), sentName.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

// The random prefix keeps two uploads of report.pdf apart: 16 hex digits, an underscore, then the
// name. The result can be 17 bytes longer than kMaxNameBytes, which must leave that room below the
// file system's limit.
QString UploadReceiver::storedName(const QString& sentName) {
    const QString safe = shortened(Paths::safeFileName(sentName));
    const QString prefix = randomHex();
    return safe.isEmpty() ? prefix : prefix + QLatin1Char('_') + safe;
}

// The reader's callbacks capture this, so the object must stay at one address for its whole life;
// open creates it on the heap.
UploadReceiver::UploadReceiver(const QByteArray& boundary, const HttpReply& reply, ServerContext& context,
                               qint64 uid, qint64 heldBytes)
    : m_reply(reply), m_context(context),
      m_reader(boundary,
               {[this](const QString& name, const QString& fileName) { return beginPart(name, fileName); },
                [this](QByteArrayView data) { return partData(data); }, [this] { return endPart(); }}),
      m_incomingDir(incomingDir(context.filesDir)), m_uid(uid), m_heldBytes(heldBytes) {}

// Lying inside the files folder, it lets finish normally move a file by a plain rename rather than
// a copy.
QString UploadReceiver::incomingDir(const QString& filesDir) {
    return QDir(filesDir).filePath(str(".incoming"));
}

// Removes every .part file, those of running uploads included, so it must be called before uploads
// are accepted.
void UploadReceiver::clearLeftovers(const QString& filesDir) {
    QDir incoming(incomingDir(filesDir));
    for (const QString& name : incoming.entryList({str("*.part")}, QDir::Files | QDir::Hidden)) {
        incoming.remove(name);
    }
}

// Also covers a connection that ends before finish. After a success m_parts is empty and
// m_heldBytes is 0, so nothing is deleted and no bytes are given back twice.
UploadReceiver::~UploadReceiver() {
    removeWritten();
    // Unless it finished well, nothing of the upload is left: its whole hold goes back.
    m_context.uploads.end(m_uid, m_heldBytes, 0);
}

bool UploadReceiver::write(QByteArrayView piece) {
    if (m_swallowing) {
        return true;
    }
    // A false result means either malformed form data or a callback that refused. The callback may
    // have set m_swallowing during this very call, so it is tested again; if it has answered, no
    // second answer is sent.
    if (!m_reader.feed(piece)) {
        if (m_swallowing) {
            return true;
        }
        if (!m_answered) {
            refuse(400, kUploadRejected, str("不是有效的表单"));
        }
        return false;
    }
    return true;
}

void UploadReceiver::finish() {
    if (m_swallowing) {
        return;
    }
    // The body may end before the form's closing boundary; its last file would then be cut short.
    if (!m_reader.complete()) {
        refuse(400, kUploadRejected, str("不是有效的表单"));
        return;
    }
    if (m_parts.empty()) {
        refuse(400, kUploadRejected, str("没有文件"));
        return;
    }
    QJsonArray urls;
    const QDir files(m_context.filesDir);
    std::vector<std::pair<QByteArray, QString>> kept;
    for (auto& part : m_parts) {
        const QByteArray key = keyOf(part);
        const QString earlier = m_context.uploads.keptFile(m_uid, key);
        // The same content under the same name, sent earlier by this user and still on disk, is
        // reused: the new copy goes and its bytes are not charged. With 3 MB new and 2 MB known,
        // m_storedBytes drops from 5 to 3. The part's moved flag stays false, so a later refusal
        // cannot delete the earlier file.
        if (!earlier.isEmpty() && !StoredFiles::pathOf(m_context.filesDir, earlier).isEmpty()) {
            QFile::remove(part.tempPath);
            m_storedBytes -= part.bytes;
            part.name = earlier;
        } else if (QFile::rename(part.tempPath, files.filePath(part.name))) {
            // Tells removeWritten to look for the file under its final name from now on.
            part.moved = true;
            kept.emplace_back(key, part.name);
        } else {
            // This also deletes the files moved earlier in the loop and empties m_parts, so part
            // is dangling afterwards and the loop must be left at once.
            refuseMaking(m_context.filesDir);
            return;
        }
        urls.append(m_context.baseUrl.toString() + str("/files/") +
                    QString::fromUtf8(QUrl::toPercentEncoding(part.name)));
    }
    // What the allowance counts and remembers is kept with the files, or the files go: a lost
    // change reads the allowance back without this upload, its hold given back.
    ServerDatabase::Change change(m_context.store.database());
    for (const auto& [key, name] : kept) {
        m_context.uploads.rememberKept(m_uid, key, name);
    }
    // Zeroing m_heldBytes in the same step keeps the destructor from ending the same hold again.
    m_context.uploads.end(m_uid, std::exchange(m_heldBytes, 0), m_storedBytes);
    if (!change.keep()) {
        const DataFault fault = m_context.store.database()->lastFault();
        refuse(httpStatusOf(fault), kUploadFailed, ServerDatabase::refusalText(fault));
        return;
    }
    // The files now belong to the store; left in the list, they would be deleted by the
    // destructor.
    m_parts.clear();
    m_answered = true;
    m_reply.json(QJsonObject{{str("code"), kUploadOk}, {str("urls"), urls}});
}

bool UploadReceiver::beginPart(const QString& fieldName, const QString& fileName) {
    Q_UNUSED(fieldName);
    // Plain fields count towards this limit as well as files.
    if (++m_partCount > kMaxParts) {
        return refuse(400, kUploadRejected, str("表单的部分太多"));
    }
    if (fileName.isEmpty()) {
        m_fieldBytes = 0;
        return true;
    }
    // A negative value marks a file part; partData tells by the sign whether the bytes go to disk
    // or are only counted.
    m_fieldBytes = -1;
    if (int(m_parts.size()) >= kMaxFiles) {
        return refuse(400, kUploadRejected, str("文件太多"));
    }
    if (!acceptableName(fileName)) {
        return refuse(400, kUploadRejected, str("文件名不合法"));
    }
    QDir().mkpath(m_incomingDir);
    const QString tempPath = QDir(m_incomingDir).filePath(randomHex() + str(".part"));
    m_current = std::make_unique<QFile>(tempPath);
    // NewOnly makes opening fail if the random name is already taken, rather than overwriting
    // another upload's file.
    if (!m_current->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_current.reset();
        return refuseMaking(m_incomingDir);
    }
    // Added only once the file is open, so while a file part is being read the last entry belongs
    // to m_current.
    m_parts.push_back(StoredPart{tempPath, storedName(fileName), false, fileName,
                                 std::make_unique<QCryptographicHash>(QCryptographicHash::Blake2b_256)});
    return true;
}

bool UploadReceiver::partData(QByteArrayView data) {
    if (m_fieldBytes >= 0) {
        // Plain fields (uid, guid) are not kept; they only must stay small.
        m_fieldBytes += data.size();
        return m_fieldBytes <= kMaxFieldBytes ? true : refuse(400, kUploadRejected, str("字段太长"));
    }
    // Writing fewer bytes than given, as on a full disk, counts as a failure.
    if (!m_current || m_current->write(data.data(), data.size()) != data.size()) {
        return refuseWrite();
    }
    StoredPart& part = m_parts.back();
    // Hashing while the data arrives spares finish from reading the file again.
    part.content->addData(data);
    part.bytes += data.size();
    m_storedBytes += data.size();
    return true;
}

// The hash has a fixed 32 bytes, so appending the name cannot make two different pairs look alike.
// It takes the name as sent, since the stored one has a random prefix and would never match.
QByteArray UploadReceiver::keyOf(const StoredPart& part) {
    return part.content->result() + part.sentName.toUtf8();
}

bool UploadReceiver::endPart() {
    if (m_current) {
        // QFile buffers its writes, so a full disk may show only here. After a plain field there
        // is no current file and nothing to do.
        if (!m_current->flush()) {
            return refuseWrite();
        }
        m_current->close();
        m_current.reset();
    }
    return true;
}

bool UploadReceiver::refuseWrite() {
    // The fault is read first because refuse drops m_current.
    const DataFault fault = m_current ? StoredFiles::writeFaultOf(*m_current) : DataFault::Other;
    // The peer did nothing wrong: the rest of its body is read and dropped, so that it reads the
    // answer rather than a connection reset under it (see DiscardedBody).
    m_swallowing = true;
    return refuse(httpStatusOf(fault), kUploadFailed, StoredFiles::writeRefusalText(fault));
}

bool UploadReceiver::refuseMaking(const QString& folder) {
    const DataFault fault = StoredFiles::makeFaultIn(folder);
    return refuse(httpStatusOf(fault), kUploadFailed, StoredFiles::writeRefusalText(fault));
}

// Always returns false, so that a callback can refuse and stop the reader in one statement. The
// files are removed even if an answer has already gone out.
bool UploadReceiver::refuse(int status, int code, const QString& msg) {
    removeWritten();
    if (!m_answered) {
        m_answered = true;
        answer(m_reply, status, code, msg);
    }
    return false;
}

void UploadReceiver::removeWritten() {
    // Closes the open file before it is deleted; Windows does not remove a file that is still
    // open.
    m_current.reset();
    const QDir files(m_context.filesDir);
    for (const auto& part : m_parts) {
        QFile::remove(part.moved ? files.filePath(part.name) : part.tempPath);
    }
    m_parts.clear();
}
