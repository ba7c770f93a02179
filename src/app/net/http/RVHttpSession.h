#pragma once

#include "RVHttpTypes.h"
#include "RVMultipartFormData.h"

#include "AnswerBounds.h"
#include "ObjectThread.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

// One task for the session: a data transfer, or a download to a file that can resume.
struct RVHttpTaskSpec {
    quint64 taskId = 0;
    QNetworkRequest request;
    QByteArray method = "GET";
    QByteArray body;
    std::optional<std::vector<RVMultipartFormData::Part>> multipart; // form fields and files
    // At most this many body bytes are taken (a download stops at this or at its stated length,
    // whichever is less; one that states more is refused by its head); unset, the session's bound
    // for the kind of task.
    std::optional<qint64> maxBodyBytes;
    // When set, each redirect's address is asked before it is followed; one refused ends the
    // task with RVNetworkErrorAddressOutOfReach, nothing asked there.
    std::function<bool(const QUrl&)> allowedAddress;
    // Downloads only.
    QString downloadTarget;
    QString resumeDataPath; // empty when no incomplete-download folder could be made
    std::function<void(const RVProgress&)> uploadProgress;
    std::function<void(const RVProgress&)> downloadProgress;
};

struct RVHttpTaskResult {
    RVHttpResponse response;
    std::optional<QByteArray> body;
    QString downloadedFile; // set for a download that has landed at its target
    std::optional<RVNetworkError> error;
};

// The transfers, on a thread of their own: owns the network access manager and every running
// reply. Completions are called on that thread. The thread ends with the session, or at exit
// while the application still exists: the running transfers end as a cancel would.
class RVHttpSession : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(quint64 taskId, RVHttpTaskResult result)>;

    // An answer kept in memory (an interface call's, a caller-built request's) is bounded as
    // every answer the client keeps is (AnswerBounds); its time starts once the request has
    // gone out.
    static constexpr qint64 kMaxAnswerBytes = AnswerBounds::kMaxBytes;
    static constexpr double kMaxAnswerSeconds = AnswerBounds::kMaxSeconds;
    // A download is cut as soon as it passes the length its answer states; one that states none
    // stops at this, the largest file the platform's file host takes.
    static constexpr qint64 kMaxUnsizedDownloadBytes = 2LL * 1024 * 1024 * 1024;
    inline static const QString kTooLongText = AnswerBounds::kTooLongText;
    // A download that brings less than this many bytes in this many clock seconds has stopped
    // moving: a byte now and then would keep the transfer time-out from ever ending it.
    static constexpr qint64 kStallBytes = 16 * 1024;
    static constexpr double kStallSeconds = 30.0;
    inline static const QString kStalledText = QStringLiteral("下载停滞");
    inline static const QString kRedirectRefusedText = QStringLiteral("下载地址重定向无法跟随");
    inline static const QString kOutOfReachText = QStringLiteral("重定向的地址不在可访问的范围内");

    explicit RVHttpSession(Completion completion);
    ~RVHttpSession() override;

    // Both may be called from any thread; the work happens on the session's thread in order.
    void startTask(RVHttpTaskSpec spec);
    // Ends a task without a completion. A download keeps what it has as resume data.
    void cancelTask(quint64 taskId);

private:
    struct Task;
    void startOnThread(const std::shared_ptr<RVHttpTaskSpec>& spec);
    void cancelOnThread(quint64 taskId);
    void stopOnThread();
    void onMetaData(Task& task);
    void onReadyRead(Task& task);
    // A redirect of a task with an address rule: followed once the rule allows its target.
    void followRedirectWithin(Task& task, const QUrl& target);
    void writeAvailableToFile(Task& task);
    // Ends the transfer with that failure; what it received is dropped.
    void refuse(Task& task, const RVNetworkError& error);
    // The answer's time starts: kMaxAnswerSeconds from now it is refused if it has not come.
    void startAnswerClock(Task& task);
    // The answer's time and the download's watch end with the task: a burst of requests would
    // otherwise leave as many tasks waiting on the main thread.
    void stopClocks(Task& task);
    // A download is looked at every kStallSeconds and refused when it moved less than kStallBytes.
    void watchProgress(Task& task);
    void lookAtProgress(quint64 taskId);
    void onFinished(quint64 taskId);
    // A finished task is dropped on the next turn, not inside the call that finished it.
    void endLater(std::unique_ptr<Task> task);
    void dropEndedTasks();
    void saveResumeData(Task& task);
    [[nodiscard]] bool bodyLengthCounts(const Task& task, int status) const;
    [[nodiscard]] bool isTruncated(const Task& task, int status) const;
    [[nodiscard]] bool isOverlong(const Task& task, int status) const;
    void landDownload(Task& task, RVHttpTaskResult& result);
    QNetworkAccessManager& manager();

    Completion m_completion;
    QNetworkAccessManager* m_manager = nullptr; // made on the session's thread
    std::map<quint64, std::unique_ptr<Task>> m_tasks;
    std::vector<std::unique_ptr<Task>> m_ended; // finished, dropped on the next turn
    QByteArray m_readBuffer; // downloads' bytes on their way to the file; the session thread's only
    ObjectThread m_thread;   // last: joined while the members above still exist
};
