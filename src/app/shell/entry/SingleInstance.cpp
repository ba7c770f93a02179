#include "SingleInstance.h"

#include "Clock.h"
#include "Log.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>

namespace {

const QByteArray kAnswer = QByteArrayLiteral("raised\n");
constexpr int kMaxArguments = 256;
constexpr int kRetryMs = 100;
// The name of the file in the home that says where its client listens.
const QString kSocketNote = QStringLiteral("/lanxu.socket-path");
constexpr qint64 kMaxSocketNote = 4096;

} // namespace

SingleInstance::SingleInstance(const QString& home)
    : m_socketPath(socketPath(home)), m_notePath(home + kSocketNote), m_home(home),
      m_lock(home + QStringLiteral("/lanxu.lock")) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& home) {
    // The runtime folder is the user's own (0700): no other user reaches or takes the name.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return {};
    }
    const QString canonical = QDir(home).canonicalPath();
    const QByteArray digest = QCryptographicHash::hash(
        QFile::encodeName(canonical.isEmpty() ? QDir(home).absolutePath() : canonical),
        QCryptographicHash::Sha256);
    return runtime + QStringLiteral("/lanxu-%1.socket").arg(QString::fromLatin1(digest.toHex().left(24)));
}

QByteArray SingleInstance::message(const QStringList& arguments) {
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> SingleInstance::parseMessage(const QByteArray& line) {
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isArray() || document.array().size() > kMaxArguments) {
        return std::nullopt;
    }
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString()) {
            return std::nullopt;
        }
        arguments.append(value.toString());
    }
    return arguments;
}

SingleInstance::Claim SingleInstance::claim(const QStringList& arguments) {
    switch (m_lock.tryLock()) {
    case ProcessLockFile::Result::Taken:
        return taken();
    case ProcessLockFile::Result::HeldElsewhere:
        return handOver(arguments);
    case ProcessLockFile::Result::Failed:
        break;
    }
    return lockFailed();
}

SingleInstance::Claim SingleInstance::lockFailed() {
    m_error = QStringLiteral("cannot lock this home: %1").arg(m_lock.error());
    return Claim::Failed;
}

SingleInstance::Claim SingleInstance::taken() {
    // The lock's own note may still fit on a disk that has no room for anything else.
    const QStorageInfo disk(m_home);
    m_homeFull = m_lock.diskFull() || (disk.isValid() && disk.bytesAvailable() <= 0);
    if (m_homeFull) {
        m_homeWarning = ProcessLockFile::failureText(ENOSPC, m_home);
    } else if (!m_lock.noteError().isEmpty()) {
        m_homeWarning = m_lock.noteError();
    }
    if (m_lock.heldByNote()) {
        m_lockWarning =
            QStringLiteral("%1 takes no locks (%2): this client holds the home by its note there instead, "
                           "which keeps out another start on this machine, and on another machine that "
                           "shares the home; but if this client is killed, a start on another machine "
                           "cannot tell that it has gone and finds the home in use until that file is "
                           "removed")
                .arg(m_lock.fileName(), m_lock.lockRefusal());
    }
    // Once events are handled, where a second start is answered at once: one that finds this
    // client listening knows it is up and waits for its answer only a few seconds.
    QMetaObject::invokeMethod(this, &SingleInstance::listen, Qt::QueuedConnection);
    return Claim::First;
}

void SingleInstance::listen() {
    if (m_socketPath.isEmpty()) {
        logWarning(QStringLiteral("no runtime folder: a second start on this home cannot hand over"));
        return;
    }
    // Left by a client that died: the lock says no live one listens there.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        logWarning(
            QStringLiteral("a second start on this home cannot hand over: %1").arg(m_server->errorString()));
        m_server.reset();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptPeers);
    // A second start may see another runtime folder (a session with another XDG_RUNTIME_DIR):
    // the home, which both share, says where this client listens.
    QFile note(m_notePath);
    if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        note.write(QFile::encodeName(m_server->fullServerName())) < 0 || !note.flush()) {
        logWarning(QStringLiteral("cannot write %1 (%2): a second start elsewhere may not find this client")
                       .arg(m_notePath, note.errorString()));
    }
}

QString SingleInstance::listeningSocket() const {
    // Written by the client that holds the lock; read within a size, as anything in the home.
    QFile note(m_notePath);
    if (note.open(QIODevice::ReadOnly)) {
        const QString path = QFile::decodeName(note.read(kMaxSocketNote + 1));
        if (path.size() <= kMaxSocketNote && QDir::isAbsolutePath(path) &&
            !path.contains(QLatin1Char('\n'))) {
            return path;
        }
    }
    return m_socketPath;
}

SingleInstance::Claim SingleInstance::handOver(const QStringList& arguments) {
    const auto note = m_lock.holderNote();
    // A client on a full disk may have had no room to write its number.
    QString holder = note ? QStringLiteral("process %1").arg(note->pid) : QStringLiteral("another process");
    // Where there is no lock, the note of a client on another machine stays after a kill.
    QString whenGone;
    if (note && !note->isOnThisHost()) {
        holder += QStringLiteral(" on %1").arg(note->host);
        if (!m_lock.lockRefusal().isEmpty()) {
            whenGone = QStringLiteral(" (if no client runs there, remove %1)").arg(m_lock.fileName());
        }
    }
    const QString socketPath = listeningSocket();
    if (socketPath.isEmpty()) {
        m_error = QStringLiteral("this home is in use by %1, and there is no runtime folder to reach it")
                      .arg(holder);
        return Claim::Failed;
    }
    // The holder listens once its start-up has reached the event loop: it is given until
    // kStartUpMs after it took the lock, when the lock file was written, to begin.
    const QDateTime locked = QFileInfo(m_lock.fileName()).lastModified();
    const qint64 sinceLocked =
        locked.isValid() ? std::max<qint64>(0, locked.msecsTo(QDateTime::currentDateTime())) : 0;
    const QDeadlineTimer startingUp(std::max<qint64>(kAnswerMs, kStartUpMs - sinceLocked));
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kRetryMs * 10)) {
            break;
        }
        // The holder may have died meanwhile: its home is then this process's.
        switch (m_lock.tryLock()) {
        case ProcessLockFile::Result::Taken:
            return taken();
        case ProcessLockFile::Result::Failed:
            return lockFailed();
        case ProcessLockFile::Result::HeldElsewhere:
            break;
        }
        if (startingUp.hasExpired()) {
            m_error =
                QStringLiteral("this home is in use by %1, which does not answer%2").arg(holder, whenGone);
            return Claim::NotAnswered;
        }
        QThread::msleep(kRetryMs);
    }
    // A client that listens answers at once, unless it is stopped or hangs.
    const QDeadlineTimer answering(kAnswerMs);
    const auto remainingMs = [&answering] { return int(std::max<qint64>(1, answering.remainingTime())); };
    socket.write(message(arguments));
    (void)socket.waitForBytesWritten(remainingMs());
    while (!socket.canReadLine() && !answering.hasExpired()) {
        if (!socket.waitForReadyRead(remainingMs())) {
            break;
        }
    }
    if (socket.readLine(kAnswer.size() + 1) != kAnswer) {
        m_error = QStringLiteral("the client on this home (%1) does not answer").arg(holder);
        return Claim::NotAnswered;
    }
    return Claim::HandedOver;
}

void SingleInstance::acceptPeers() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        if (m_peers.size() >= kMaxPeers) {
            drop(m_peers.first()); // the longest silent gives way
        }
        m_peers.append(peer);
        peer->setReadBufferSize(kMaxMessage + 1);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { readFrom(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] { drop(peer); });
        Clock::schedule(
            kReadSeconds, [this, peer] { drop(peer); }, peer);
        readFrom(peer);
    }
}

void SingleInstance::readFrom(QLocalSocket* peer) {
    if (!peer->canReadLine()) {
        if (peer->bytesAvailable() > kMaxMessage) {
            drop(peer);
        }
        return;
    }
    const auto arguments = parseMessage(peer->readLine(kMaxMessage + 1));
    if (!arguments) {
        drop(peer);
        return;
    }
    Clock::cancelAll(peer);
    m_peers.removeOne(peer);
    peer->disconnect(this);
    peer->write(kAnswer);
    peer->disconnectFromServer(); // once the answer is out
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    if (peer->state() == QLocalSocket::UnconnectedState) {
        peer->deleteLater();
    }
    emit anotherStart(*arguments);
}

void SingleInstance::drop(QLocalSocket* peer) {
    if (!m_peers.removeOne(peer)) {
        return;
    }
    Clock::cancelAll(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}
