#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;

// Turns an office document (Word, Excel, PowerPoint, OpenDocument, Pages, Keynote, Numbers)
// into a PDF with the desktop's office suite, LibreOffice, run headless as a child process, for
// the document preview. The child has its own profile under the client's caches, so it never
// touches or waits on an office suite the user has open; it runs no macros and fetches nothing
// the document links to. One conversion runs at a time in the process: a newer one stops the
// older. A PDF is kept by the document's content hash, so the same document shows again at once.
// Main thread only.
class OfficeDocumentConverter : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Converted,    // pdfPath holds the document's pages
        NotInstalled, // no converter program here
        TimedOut,     // the child ran past the time limit and was stopped
        Failed,       // the child ended without a PDF
        Cancelled,    // a newer conversion took its place
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString pdfPath;
    };
    using Completion = std::function<void(const Result&)>;

    static constexpr double kDefaultTimeLimit = 60;

    explicit OfficeDocumentConverter(QObject* parent = nullptr);
    // Stops a running child.
    ~OfficeDocumentConverter() override;

    // The converter program: a name looked up on PATH when it holds no slash ("soffice").
    void setProgram(const QString& program) { m_program = program; }
    void setTimeLimit(double seconds) { m_timeLimit = seconds; }
    // Where PDFs and the converter's profile are kept; the client's caches by default.
    void setCacheDirectory(const QString& dir) { m_cacheDirectory = dir; }

    // Whether the file's type is one the office suite opens, by its extension.
    [[nodiscard]] static bool handles(const QString& path);
    // Whether the converter program is here.
    [[nodiscard]] bool isInstalled() const;
    // The PDF kept for the file's content; empty when there is none yet.
    [[nodiscard]] QString cachedPdf(const QString& path) const;
    [[nodiscard]] bool isRunning() const { return m_process != nullptr; }

    // Converts the file, or answers with the kept PDF. The completion runs once, on the main
    // thread and never inside this call; a running conversion of this object is stopped first
    // and reports nothing.
    void convert(const QString& path, Completion completion);
    // Stops the running conversion (its child is killed); it reports nothing.
    void cancel();

private:
    [[nodiscard]] QString programPath() const;
    [[nodiscard]] QString cacheDirectory() const;
    [[nodiscard]] QString pdfPathForHash(const QString& hash) const;
    bool prepareProfile(const QString& profile) const;
    void start(const QString& path, const QString& hash);
    void finish(const Result& result);
    void stopChild();

    QString m_program = QStringLiteral("soffice");
    double m_timeLimit = kDefaultTimeLimit;
    QString m_cacheDirectory;

    QProcess* m_process = nullptr; // the running child, owned
    QString m_workDirectory;       // its input and output, removed when it ends
    QString m_hash;                // the running document's content hash
    quint64 m_limitTask = 0;
    Completion m_completion;
    quint64 m_generation = 0; // grows with each cancel, so an answer already queued is dropped

    static QPointer<OfficeDocumentConverter> s_running; // the one converter with a child
};
