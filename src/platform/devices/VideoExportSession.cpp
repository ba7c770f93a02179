/*
 * Runs one transcode per session and reports its outcome through m_status. exportAsynchronously()
 * settles refusals first, then gives a background task copies of the paths and options; the result
 * is posted back to the main thread, which sets the status before it calls the completion.
 * Settings therefore have to be made before the start. The cancel flag is shared with the task and
 * may outlive the session.
 */
#include "VideoExportSession.h"

#include "Dispatch.h"
#include "Log.h"
#include "VideoTranscoder.h"

#include <QFile>
#include <QPointer>

#include <mutex>

namespace {

struct ScriptedFailures {
    std::mutex mutex;
    int remaining = 0; // guarded by mutex
    QString errorText; // guarded by mutex
};

ScriptedFailures& scriptedFailures() {
    static ScriptedFailures failures;
    return failures;
}

// The scripted error for an export starting now, or empty.
QString takeScriptedFailure() {
    ScriptedFailures& failures = scriptedFailures();
    std::lock_guard lock(failures.mutex);
    if (failures.remaining <= 0) {
        return {};
    }
    --failures.remaining;
    return failures.errorText;
}

} // namespace

void VideoExportSession::failNextExports(int count, const QString& errorText) {
    ScriptedFailures& failures = scriptedFailures();
    std::lock_guard lock(failures.mutex);
    // Replaces an earlier script instead of adding to it: a count of 2 followed by a count of 1
    // leaves one failure.
    failures.remaining = count;
    failures.errorText = errorText;
}

VideoExportSession::VideoExportSession(QString sourcePath, QString presetName)
    : m_sourcePath(std::move(sourcePath)), m_presetName(std::move(presetName)) {}

VideoExportSession::~VideoExportSession() {
    // A running task does not keep the session alive; it sees this flag, and its completion is
    // dropped once the session is gone.
    m_cancelled->store(true);
}

void VideoExportSession::exportAsynchronously(std::function<void()> completion) {
    // No path leads back to Unknown, so a session exports once; a second call returns without
    // running its completion.
    if (m_status.load() != Status::Unknown) {
        logWarning(QStringLiteral("video export started twice"));
        return;
    }
    // Taken before the settings are checked, so an export that would be refused anyway still uses
    // up one scripted failure.
    QString refusal = takeScriptedFailure();
    if (refusal.isEmpty() && (m_outputPath.isEmpty() || m_outputFileType != kFileTypeMPEG4)) {
        refusal = QStringLiteral("no output path or an unsupported file type");
    }
    if (!refusal.isEmpty()) {
        m_status = Status::Failed;
        m_errorText = refusal;
        dispatch::mainAsync(std::move(completion), this);
        return;
    }
    m_status = Status::Exporting;
    VideoTranscoder::Options options;
    options.fastStart = m_optimizeForNetwork;
    // Any other preset name gets this larger box.
    if (m_presetName != kPreset960x540) {
        options.maxSize = {4096, 4096};
    }
    QPointer<VideoExportSession> self(this);
    auto cancelled = m_cancelled;
    const QString source = m_sourcePath;
    const QString output = m_outputPath;
    dispatch::globalAsync(
        [self, cancelled, source, output, options, completion = std::move(completion)]() mutable {
            VideoTranscoder::Options runOptions = options;
            // The raw pointer stays valid throughout the run because the lambda owns a share of
            // the flag.
            runOptions.cancelled = cancelled.get();
            const QString error = VideoTranscoder::transcode(source, output, runOptions);
            if (!error.isEmpty()) {
                QFile::remove(output); // never leave half a file behind
            }
            dispatch::mainAsync([self, cancelled, error, completion = std::move(completion)] {
                if (!self) {
                    return;
                }
                // Tested before the error, so a cancel that arrives after the transcode has ended
                // still gives Cancelled, and a cancelled run leaves errorText() unset.
                if (cancelled->load()) {
                    self->m_status = Status::Cancelled;
                } else if (error.isEmpty()) {
                    self->m_status = Status::Completed;
                } else {
                    logWarning(QStringLiteral("video export failed: %1").arg(error));
                    self->m_errorText = error;
                    self->m_status = Status::Failed;
                }
                if (completion) {
                    completion();
                }
            });
        });
}

void VideoExportSession::cancelExport() {
    m_cancelled->store(true);
}
