#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// Exports a video file to MPEG-4 (H.264 and AAC) at a preset size, off the main thread. The
// completion runs once on the main thread, after status() has its final value.
class VideoExportSession : public QObject {
public:
    enum class Status { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

    // Fits the picture into 960 x 540 (either orientation), never enlarging it.
    inline static const QString kPreset960x540 = QStringLiteral("AVAssetExportPreset960x540");
    inline static const QString kFileTypeMPEG4 = QStringLiteral("public.mpeg-4");

    VideoExportSession(QString sourcePath, QString presetName);
    ~VideoExportSession() override;

    void setOutputPath(const QString& path) { m_outputPath = path; }
    [[nodiscard]] QString outputPath() const { return m_outputPath; }
    void setOutputFileType(const QString& type) { m_outputFileType = type; }
    void setShouldOptimizeForNetworkUse(bool optimize) { m_optimizeForNetwork = optimize; }

    void exportAsynchronously(std::function<void()> completion);
    void cancelExport();

    [[nodiscard]] Status status() const { return m_status.load(); }

    // Scripts a failure (a full disk, a clip the encoder refuses) for the next `count` exports
    // that start, for demos and tests; 0 ends it.
    static void failNextExports(int count, const QString& errorText = QStringLiteral("scripted failure"));
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] QString sourcePath() const { return m_sourcePath; }

private:
    QString m_sourcePath;
    QString m_presetName;
    QString m_outputPath;
    QString m_outputFileType = kFileTypeMPEG4;
    bool m_optimizeForNetwork = false;
    std::atomic<Status> m_status{Status::Unknown};
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    QString m_errorText; // written before the completion is posted, read on the main thread
};
