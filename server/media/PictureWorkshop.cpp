/*
 * Runs jobs on a small thread pool, one at a time per source, and hands each result to everyone
 * who asked for it. run() starts a job only when it is alone in its source's line; finish() pops
 * it and starts the next. Workers touch neither map, so run() must be called on the owning thread,
 * where finish() also runs.
 */
#include "PictureWorkshop.h"

PictureWorkshop::PictureWorkshop(int maxJobs, QObject* parent) : QObject(parent), m_maxJobs(maxJobs) {
    m_pool.setMaxThreadCount(kWorkers);
}

PictureWorkshop::~PictureWorkshop() {
    m_pool.clear();
    m_pool.waitForDone();
}

bool PictureWorkshop::run(const QString& source, const QString& key, Work work, Done done) {
    if (const auto same = m_byKey.value(key)) {
        same->waiters.push_back(std::move(done));
        return true;
    }
    if (m_byKey.size() >= m_maxJobs) {
        return false;
    }
    auto job = std::make_shared<Job>(Job{source, key, std::move(work), {}});
    job->waiters.push_back(std::move(done));
    m_byKey.insert(key, job);
    auto& line = m_bySource[source];
    line.push_back(job);
    if (line.size() == 1) {
        start(job);
    }
    return true;
}

void PictureWorkshop::start(const std::shared_ptr<Job>& job) {
    m_pool.start([this, job] {
        const Made result = job->work();
        // The workshop waits for its workers before it goes, and an answer posted to it is
        // dropped with it.
        QMetaObject::invokeMethod(
            this, [this, job, result] { finish(job, result); }, Qt::QueuedConnection);
    });
}

void PictureWorkshop::finish(const std::shared_ptr<Job>& job, const Made& result) {
    // Freed before the waiters are called, so one that asks for this key again gets a new run.
    m_byKey.remove(job->key);
    auto line = m_bySource.find(job->source);
    if (line != m_bySource.end()) {
        line->pop_front();
        if (line->empty()) {
            m_bySource.erase(line);
        } else {
            start(line->front());
        }
    }
    for (const Done& done : job->waiters) {
        done(result);
    }
}
