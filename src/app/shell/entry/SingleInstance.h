#pragma once

#include "ProcessLockFile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One client per home: two on one home would sign in turn about and write one store. The first
// start holds a lock file in the home (a dead client's lock is taken over, on a full disk too;
// where the file system takes no locks, by the note of its holder in that file) and, once it
// handles events, listens on a local socket named after the home in the user's runtime folder,
// and notes that socket's path in the home; a second start hands its arguments to it there
// (wherever its own runtime folder is) and ends. A peer on that socket is another program of the
// user's: what it sends is read within a size and a time, and a silent one gives way to the
// next. Main thread.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // NotAnswered: a live client holds the home but did not take the start in time (stopped or
    // hung); Failed: the home cannot be locked or its client cannot be reached at all.
    enum class Claim { First, HandedOver, NotAnswered, Failed };

    static constexpr qint64 kMaxMessage = 64 * 1024;
    static constexpr double kReadSeconds = 5.0;
    static constexpr int kMaxPeers = 8;
    // A client listens once its start-up has reached the event loop, at most kStartUpMs after
    // it took the home (or kAnswerMs from the second start's look, if later), and a client that
    // listens answers within kAnswerMs or does not answer at all.
    static constexpr int kStartUpMs = 20'000;
    static constexpr int kAnswerMs = 3'000;

    explicit SingleInstance(const QString& home);
    ~SingleInstance() override;

    // Takes the home for this process, or hands the arguments to the client that has it and
    // waits for its answer. Blocks for some seconds beside a client that runs, up to kStartUpMs
    // beside one that is starting.
    Claim claim(const QStringList& arguments);
    // Why the claim failed or was not answered.
    [[nodiscard]] QString error() const { return m_error; }
    // After a First claim: whether the home's disk has no room left (the client runs on what the
    // home holds), and why the home cannot be written, in words; empty when it can.
    [[nodiscard]] bool homeFull() const { return m_homeFull; }
    [[nodiscard]] QString homeWarning() const { return m_homeWarning; }
    // After a First claim on a file system that takes no locks, what holding the home by a note
    // there cannot promise, in words; empty where the system's lock holds it.
    [[nodiscard]] QString lockWarning() const { return m_lockWarning; }

    // The socket of the client on that home; empty without a runtime folder.
    [[nodiscard]] static QString socketPath(const QString& home);
    // The arguments of a second start as they travel: a JSON array of texts and a line end.
    [[nodiscard]] static QByteArray message(const QStringList& arguments);
    [[nodiscard]] static std::optional<QStringList> parseMessage(const QByteArray& line);

signals:
    // A second start on this home handed over its arguments (without the program's name).
    void anotherStart(const QStringList& arguments);

private:
    Claim taken();
    Claim lockFailed();
    void listen();
    Claim handOver(const QStringList& arguments);
    // Where the client holding the home listens: as its note in the home says, else the socket
    // this start would have used.
    [[nodiscard]] QString listeningSocket() const;
    void acceptPeers();
    void readFrom(QLocalSocket* peer);
    void drop(QLocalSocket* peer);

    QString m_socketPath;
    QString m_notePath;
    QString m_home;
    QString m_error;
    QString m_homeWarning;
    QString m_lockWarning;
    bool m_homeFull = false;
    ProcessLockFile m_lock;
    // After the lock: it goes first, so its socket file is never removed under a next client.
    std::unique_ptr<QLocalServer> m_server;
    QList<QLocalSocket*> m_peers; // oldest first; owned by the server
};
