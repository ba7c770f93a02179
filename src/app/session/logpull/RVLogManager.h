#pragma once

#include "RVLogItem.h"
#include "UserSession.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

#include <optional>

// Uploads the log files that the server asks for. Pull requests wait in a queue that survives
// restarts (JSON, Documents/"LogManagerData"); one at a time is worked on: its files are chosen
// (every file that covers a part of the range, the one being written included), uploaded one by
// one with growing delays between tries (at most kMaxTries per file), and each uploaded file is
// reported to the server; then the next file, the next request. A try that fails while the
// network is unreachable is not counted: the work waits for the network (or the link's next
// login) and goes on from there. Main thread.
class RVLogManager : public QObject, public UserSessionService {
    Q_OBJECT
public:
    static RVLogManager& sharedLogManager();

    void didReceivePullLogReq(const RVLogItem& item);
    void startReadLog();
    void addLogItem(const RVLogItem& item);
    void removeLogItem(const RVLogItem& item);
    void replaceFirstLogItem(const RVLogItem& item);
    void readLogFileList(RVLogItem item);
    void startLogFileUpload();
    void reqForUploadLogFile(const RVLogFileItem& file);
    void reqForLogPush(const RVLogFileItem& file);
    double getSyncRandomTime();
    // Resumes the queue 10 s after launch.
    void appLaunchFinish();

    [[nodiscard]] QString logListArchiverPath() const;
    [[nodiscard]] QList<RVLogItem> readQueue() const;
    [[nodiscard]] const std::optional<RVLogItem>& currentLogItem() const { return m_currentLogItem; }
    [[nodiscard]] double syncRandomTime() const { return m_syncRandomTime; }

    // The names (of the given list, newest first) of the files that hold lines of the range
    // [start, end]: a file covers the time from its start to the next newer file's start, the
    // newest file up to now. Oldest first.
    [[nodiscard]] static QStringList chooseLogFiles(const QStringList& namesNewestFirst, qint64 start,
                                                    qint64 end);
    // The leading integer of a text, as a 32-bit number: blanks and a sign first, then digits;
    // clamped to the 32-bit range; 0 without digits.
    [[nodiscard]] static qint64 intValue(const QString& text);

    // The logout forgets the running upload (the upload library drops it); the queue stays.
    void userSessionDidEnd() override;
    // Forgets the state in memory (tests).
    void reset();

    static constexpr int kMaxTries = 10;
    // Requests waiting at most; a push of a range already waiting is merged into it.
    static constexpr int kMaxQueuedPulls = 20;
    static constexpr double kLaunchDelay = 10.0;
    inline static const QString kArchiveName = QStringLiteral("LogManagerData");
    inline static const QString kReportInterface = QStringLiteral("tamrino.Member.log.reportLogFile");

private:
    RVLogManager();
    void writeQueue(const QList<RVLogItem>& queue);
    // Writes the current item back in place of its archived entry.
    void storeCurrentItem();
    // The current file is done (sent, gone or given up): on to the next one.
    void finishCurrentFile();
    void finishCurrentItem();
    void retryLater(std::function<void()> attempt);
    // The network or the link is back: a try that waited for it runs now; an idle manager looks
    // at its queue.
    void networkDidReturn();

    double m_syncRandomTime = 0;
    int m_tries = 0; // failed tries of the current file
    std::optional<RVLogItem> m_currentLogItem;
    std::function<void()> m_attemptAwaitingNetwork;
    quint64 m_generation = 0; // moves on when the running work is forgotten
};
