#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Runs the server's picture work (decoding, drawing, encoding) on its own worker threads, off
// the thread that answers requests. Jobs on one source run one at a time, equal jobs asked
// while one is on its way share its run, and the queue has a bound. Answers come back on the
// thread that owns the workshop.
class PictureWorkshop : public QObject {
public:
    // What a job made: the picture's bytes, or none and why (empty when there is nothing to say).
    struct Made {
        Made(QByteArray made = {}, QString why = {}) : bytes(std::move(made)), refusal(std::move(why)) {}
        QByteArray bytes;
        QString refusal;
    };
    using Work = std::function<Made()>;
    using Done = std::function<void(const Made&)>;

    // Two workers leave the machine's other cores to the answering thread and the clients.
    static constexpr int kWorkers = 2;

    explicit PictureWorkshop(int maxJobs, QObject* parent = nullptr);
    ~PictureWorkshop() override;

    // False, and done is never called, when the workshop already holds its bound of jobs.
    bool run(const QString& source, const QString& key, Work work, Done done);
    [[nodiscard]] int jobCount() const { return int(m_byKey.size()); }

private:
    struct Job {
        QString source;
        QString key;
        Work work;
        std::vector<Done> waiters;
    };
    void start(const std::shared_ptr<Job>& job);
    void finish(const std::shared_ptr<Job>& job, const Made& result);

    int m_maxJobs;
    QThreadPool m_pool;
    QHash<QString, std::deque<std::shared_ptr<Job>>> m_bySource; // the front one is running
    QHash<QString, std::shared_ptr<Job>> m_byKey;
};
