#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QProcess;
class QTimer;

// Turns an office document (Word, Excel, PowerPoint, OpenDocument, Pages, Keynote, Numbers)
// into a PDF with the desktop's office suite, LibreOffice, run headless as a child process, for
// the document preview. The child has its own profile under the client's caches, so it never
// touches or waits on an office suite the user has open; it runs no macros and fetches nothing
// the document links to. It dies with the client and is bounded in time and memory; only files
// whose bytes are of the kind their name says, and not too large, are handed to it. The file is
// read (its kind, its hash, its copy) on a worker thread. One conversion runs at a time in the
// process: a newer one stops the older. A PDF is kept by the document's content hash, so the same
// document shows again at once; the kept PDFs are bounded in number and bytes, the oldest used
// going first. Main thread only.
class OfficeDocumentConverter : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Converted,    // pdfPath holds the document's pages
        NotInstalled, // no converter program here
        TimedOut,     // the child ran past the time limit and was stopped
        OutOfMemory,  // the child ended without a PDF when its memory bound refused it more
        TooLarge,     // the file is larger than the conversions take
        NotItsKind,   // the bytes are not a document of the kind the name says
        Failed,       // the child ended without a PDF, or the file could not be read
        Cancelled,    // a conversion of another converter took its place
    };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString pdfPath;
    };
    using Completion = std::function<void(const Result&)>;

    static constexpr double kDefaultTimeLimit = 60;
    // Each process of the child's in address space: large documents convert within it (ten
    // photos of 108 megapixels came to 1.9 GB), while a zip bomb's text grows without end.
    static constexpr quint64 kDefaultMemoryLimit = 2ULL * 1024 * 1024 * 1024;
    static constexpr qint64 kDefaultMaxDocumentSize = 100LL * 1024 * 1024;
    static constexpr qint64 kDefaultKeptBytes = 256LL * 1024 * 1024;
    static constexpr int kDefaultKeptCount = 200;

    explicit OfficeDocumentConverter(QObject* parent = nullptr);
    // Stops a running child.
    ~OfficeDocumentConverter() override;

    // The converter program: a name looked up on PATH when it holds no slash ("soffice").
    void setProgram(const QString& program) { m_program = program; }
    void setTimeLimit(double seconds) { m_timeLimit = seconds; }
    void setMemoryLimit(quint64 bytes) { m_memoryLimit = bytes; }
    void setMaxDocumentSize(qint64 bytes) { m_maxDocumentSize = bytes; }
    [[nodiscard]] qint64 maxDocumentSize() const { return m_maxDocumentSize; }
    // How many kept PDFs, and how many bytes of them, stay after a conversion.
    void setKeptLimits(qint64 bytes, int count) {
        m_keptBytes = bytes;
        m_keptCount = count;
    }
    // Where PDFs and the converter's profile are kept; the client's caches by default.
    void setCacheDirectory(const QString& dir) { m_cacheDirectory = dir; }

    // Whether the file's type is one the office suite opens, by its extension.
    [[nodiscard]] static bool handles(const QString& path);
    // Whether the converter program is here.
    [[nodiscard]] bool isInstalled() const;
    // The PDF kept for the file's content; empty when there is none yet. Reads the whole file.
    [[nodiscard]] QString cachedPdf(const QString& path) const;
    [[nodiscard]] bool isRunning() const { return m_process != nullptr; }
    // The running child (the shell that holds its group); 0 when none runs.
    [[nodiscard]] qint64 childProcessId() const;

    // Converts the file, or answers with the kept PDF. The completion runs once, on the main
    // thread and never inside this call; a running conversion of this object is stopped first
    // and reports nothing.
    void convert(const QString& path, Completion completion);
    // Stops the running conversion (its child is killed); it reports nothing.
    void cancel();

    // What an earlier client left in this cache folder: a converter still running on its
    // profile (a client killed outright before its child could follow) is stopped, and work
    // folders are removed. Runs on the converters' worker, before any conversion queued after
    // it; the first conversion of a process asks for it by itself.
    static void clearLeftovers(const QString& cacheDirectory = {});

private:
    struct Prepared;
    [[nodiscard]] QString programPath() const;
    [[nodiscard]] QString cacheDirectory() const;
    void started(const Prepared& prepared);
    void childEnded(bool normalExit, int exitCode);
    void checkMemory();
    [[nodiscard]] QString refusalNote() const;
    void finish(const Result& result);
    void stopChild();

    QString m_program = QStringLiteral("soffice");
    double m_timeLimit = kDefaultTimeLimit;
    quint64 m_memoryLimit = kDefaultMemoryLimit;
    qint64 m_maxDocumentSize = kDefaultMaxDocumentSize;
    qint64 m_keptBytes = kDefaultKeptBytes;
    int m_keptCount = kDefaultKeptCount;
    QString m_cacheDirectory;

    QProcess* m_process = nullptr; // the running child, owned
    qint64 m_childGroup = 0;       // its process group, swept when it ends
    QTimer* m_memoryWatch = nullptr;
    quint64 m_peakMemory = 0;     // the highest any of its processes reached, as last read
    bool m_refusalsNoted = false; // its processes note an allocation their bound refuses
    QString m_workDirectory;      // its input and output, removed when it ends
    QString m_hash;               // the running document's content hash
    quint64 m_limitTask = 0;
    Completion m_completion;
    quint64 m_generation = 0; // grows with each cancel, so an answer already queued is dropped

    static QPointer<OfficeDocumentConverter> s_running; // the one converter with a child
};
