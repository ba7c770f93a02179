/*
 * Turns an office file into a PDF in two stages: a serial worker checks, hashes and copies the
 * file, then the main thread runs the converter child on that copy. convert() queues
 * Prepared::of() on the worker, whose answer comes back to started(); that either finishes at once
 * or launches the child, and childEnded(), the time limit or a failed start closes the run. Once
 * there is a work folder, a run ends with stopChild() and then finish(), so the object is already
 * idle when the completion is called. m_generation ties each queued answer to the call that asked
 * for it.
 */
#include "OfficeDocumentConverter.h"

#include "BoundChildProcess.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "OfficeFileSignature.h"
#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// What LibreOffice's Writer, Calc and Impress open (the Apple formats through libetonyek).
const QSet<QString> kOfficeExtensions{
    QStringLiteral("doc"),  QStringLiteral("docx"),    QStringLiteral("docm"), QStringLiteral("dot"),
    QStringLiteral("dotx"), QStringLiteral("rtf"),     QStringLiteral("odt"),  QStringLiteral("ott"),
    QStringLiteral("wps"),  QStringLiteral("pages"),   QStringLiteral("xls"),  QStringLiteral("xlsx"),
    QStringLiteral("xlsm"), QStringLiteral("xlt"),     QStringLiteral("xltx"), QStringLiteral("ods"),
    QStringLiteral("ots"),  QStringLiteral("numbers"), QStringLiteral("ppt"),  QStringLiteral("pptx"),
    QStringLiteral("pptm"), QStringLiteral("pps"),     QStringLiteral("ppsx"), QStringLiteral("pot"),
    QStringLiteral("potx"), QStringLiteral("odp"),     QStringLiteral("otp"),  QStringLiteral("key"),
};

// The profile's settings, merged by LibreOffice over its defaults. A headless conversion runs no
// macros already (the default security level runs only signed, trusted ones and there is nobody
// to ask); these make it explicit: macros are off altogether, and images or links that point
// outside the document are not fetched.
const QByteArray kProfileSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>2</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>2</value></prop></item>
</oor:items>
)";

// Where a child's processes cannot say that their bound refused them memory (another library is
// preloaded), one that ended this close to the bound is taken to have met it: the C library
// reserves up to 64 MB at a time for a thread's heap.
constexpr quint64 kNearTheBound = 64ULL * 1024 * 1024;
constexpr int kMemoryLookMs = 200;
constexpr qint64 kCopyChunk = 1024 * 1024;

// One serial queue for all converters: clean-up, preparation and pruning run one after another, so
// pruning never runs beside the lookup of a kept PDF, and a clean-up queued first is over before a
// new work folder is made.
dispatch::SerialQueue& worker() {
    static dispatch::SerialQueue queue(QStringLiteral("office-documents"));
    return queue;
}

QString defaultCacheDirectory() {
    return Paths::caches() + QStringLiteral("/DocumentPreviews");
}

QString profileOf(const QString& cache) {
    return cache + QStringLiteral("/profile");
}

// The same text starts the child and is handed to stopStrays() to find earlier ones, so both must
// take it from here. Full encoding leaves only ASCII, which is why started() can turn it into a
// QString as Latin-1 without loss.
QByteArray profileArgument(const QString& cache) {
    return "-env:UserInstallation=" + QUrl::fromLocalFile(profileOf(cache)).toEncoded(QUrl::FullyEncoded);
}

QString pdfPathForHash(const QString& cache, const QString& hash) {
    return cache + QLatin1Char('/') + hash + QStringLiteral(".pdf");
}

// Rewinds first, because the signature check has moved the position, and leaves the file at its
// end. An empty answer means the seek or the read failed; an empty file still has a hash of 64 hex
// digits.
QString contentHash(QIODevice& file) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.seek(0) || !hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The profile is the converter's own, made on first use and kept, so later conversions start
// faster; it never is the user's (~/.config/libreoffice), which a running office suite locks.
bool prepareProfile(const QString& profile) {
    const QString settingsPath = profile + QStringLiteral("/user/registrymodifications.xcu");
    QFile existing(settingsPath);
    // A settings file that holds this name is kept as it is, with whatever else it contains; only
    // a missing one or one without the name is written anew. An edit to kProfileSettings therefore
    // does not reach a profile that already has it.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll().contains("DisableMacrosExecution")) {
        return true;
    }
    existing.close();
    Paths::ensureDir(profile + QStringLiteral("/user"));
    QFile settings(settingsPath);
    return settings.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           settings.write(kProfileSettings) == kProfileSettings.size();
}

// The oldest used go first; the newest stays whatever its size.
void pruneKept(const QString& cache, qint64 maxBytes, int maxCount) {
    // QDir::Time lists the newest first, so index 0 is the PDF made or used last.
    const QFileInfoList kept = QDir(cache).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        total += kept[i].size();
        // Removed files stay counted in the total, so once the sum passes the bound everything
        // older goes too. With a bound of 256 MB and PDFs of 100, 100, 90 and 10 MB the sums are
        // 100, 200, 290 and 300: the last two go, though the 10 MB one alone would have fitted.
        if (i > 0 && (i >= maxCount || total > maxBytes)) {
            QFile::remove(kept[i].filePath());
        }
    }
}

} // namespace

// What the worker found of a file: an answer already (the kept PDF, or why not), or the copy the
// child is to convert.
struct OfficeDocumentConverter::Prepared {
    // The default is a failure, so an early return that sets nothing reports Failed.
    Outcome outcome = Outcome::Failed;
    QString pdfPath;
    // True only when a copy waits for the child. It stays false for a kept PDF, where outcome and
    // pdfPath are the whole answer.
    bool ready = false;
    QString hash;
    // Whoever receives a ready answer owns this folder and must remove it.
    QString workDirectory;
    QString input;

    // On the worker.
    static Prepared of(const QString& path, const QString& cache, qint64 maxSize);
};

// The checks go from cheap to costly: file type and size, signature, hash of the whole content,
// kept PDF, and only then the profile and the copy.
OfficeDocumentConverter::Prepared
OfficeDocumentConverter::Prepared::of(const QString& path, const QString& cache, qint64 maxSize) {
    Prepared prepared;
    QFile file(path);
    // A FIFO or device named like a document would hold the worker on its first read.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return prepared;
    }
    if (file.size() > maxSize) {
        prepared.outcome = Outcome::TooLarge;
        return prepared;
    }
    const QString extension = QFileInfo(path).suffix().toLower();
    if (!OfficeFileSignature::matches(file, extension)) {
        prepared.outcome = Outcome::NotItsKind;
        return prepared;
    }
    prepared.hash = contentHash(file);
    if (prepared.hash.isEmpty()) {
        return prepared;
    }
    // size() is 0 for a missing file, so this one test passes over both a missing and an empty
    // PDF.
    if (const QString kept = pdfPathForHash(cache, prepared.hash); QFileInfo(kept).size() > 0) {
        // Used now: the last to go when the kept PDFs are pruned.
        ::utimensat(AT_FDCWD, QFile::encodeName(kept).constData(), nullptr, 0);
        prepared.outcome = Outcome::Converted;
        prepared.pdfPath = kept;
        return prepared;
    }
    Paths::ensureDir(cache);
    if (!prepareProfile(profileOf(cache))) {
        logWarning(QStringLiteral("the document converter's profile cannot be written in %1").arg(cache));
        return prepared;
    }
    // The name must keep matching the "work-*" pattern that clearLeftovers() removes. Lying inside
    // the cache, the folder shares its file system with the kept PDFs, so the result can be moved
    // by a plain rename.
    QTemporaryDir work(cache + QStringLiteral("/work-XXXXXX"));
    if (!work.isValid()) {
        return prepared;
    }
    // The child sees only a name we made: the received file's own name could start with "-" or
    // hold anything else its command line would take for more than a file. The bytes it converts
    // are this copy's, so the kept PDF is filed under the copy's hash.
    const QString input = work.path() + QStringLiteral("/document.") + extension;
    QFile copy(input);
    // Hashing left the file at its end; without the seek the copy would be empty.
    if (!copy.open(QIODevice::WriteOnly) || !file.seek(0)) {
        return prepared;
    }
    QCryptographicHash copied(QCryptographicHash::Sha256);
    qint64 total = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kCopyChunk);
        total += chunk.size();
        // The size is counted again because the file may have grown since the first check: with a
        // limit of 100 MB, the chunk that brings the total to 101 MB ends the copy as TooLarge. An
        // empty chunk before the end is a failed read, on which the loop would otherwise never
        // finish.
        if (chunk.isEmpty() || total > maxSize || copy.write(chunk) != chunk.size()) {
            prepared.outcome = total > maxSize ? Outcome::TooLarge : Outcome::Failed;
            return prepared;
        }
        copied.addData(chunk);
    }
    // Closing flushes what is still buffered, so the second signature check and the child read the
    // whole copy.
    copy.close();
    if (const QString copyHash = QString::fromLatin1(copied.result().toHex()); copyHash != prepared.hash) {
        // The file changed while it was read: what is converted is the copy, checked again.
        QFile again(input);
        if (!again.open(QIODevice::ReadOnly) || !OfficeFileSignature::matches(again, extension)) {
            prepared.outcome = Outcome::NotItsKind;
            return prepared;
        }
        // No kept PDF is looked up under this new hash: the conversion runs, and childEnded()
        // replaces one that is there.
        prepared.hash = copyHash;
    }
    // Comes after the last failing return: until here, each early return lets QTemporaryDir delete
    // the folder by itself.
    work.setAutoRemove(false);
    prepared.ready = true;
    prepared.workDirectory = work.path();
    prepared.input = input;
    return prepared;
}

QPointer<OfficeDocumentConverter> OfficeDocumentConverter::s_running;

OfficeDocumentConverter::OfficeDocumentConverter(QObject* parent) : QObject(parent) {}

OfficeDocumentConverter::~OfficeDocumentConverter() {
    cancel();
}

// Only the last suffix counts, in either case: "plan.v2.DOCX" is taken as docx.
bool OfficeDocumentConverter::handles(const QString& path) {
    return kOfficeExtensions.contains(QFileInfo(path).suffix().toLower());
}

QString OfficeDocumentConverter::programPath() const {
    if (m_program.contains(QLatin1Char('/'))) {
        const QFileInfo info(m_program);
        // The path is made absolute because the child gets the work folder as its working
        // directory, from which a relative path would lead elsewhere.
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(m_program);
}

bool OfficeDocumentConverter::isInstalled() const {
    return !programPath().isEmpty();
}

QString OfficeDocumentConverter::cacheDirectory() const {
    return m_cacheDirectory.isEmpty() ? defaultCacheDirectory() : m_cacheDirectory;
}

qint64 OfficeDocumentConverter::childProcessId() const {
    return m_process ? m_process->processId() : 0;
}

// Hashes on the calling thread and, unlike Prepared::of(), checks neither size nor signature. It
// does not renew the PDF's time either, so a lookup here leaves its place in the pruning order
// unchanged.
QString OfficeDocumentConverter::cachedPdf(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString hash = contentHash(file);
    if (hash.isEmpty()) {
        return {};
    }
    const QString pdf = pdfPathForHash(cacheDirectory(), hash);
    return QFileInfo(pdf).size() > 0 ? pdf : QString();
}

void OfficeDocumentConverter::clearLeftovers(const QString& cacheDirectory) {
    // Folders already dealt with in this process. A second clean-up of the same cache would delete
    // the work folder of a conversion under way.
    static QSet<QString> cleared; // main thread
    const QString cache = cacheDirectory.isEmpty() ? defaultCacheDirectory() : cacheDirectory;
    if (cleared.contains(cache)) {
        return;
    }
    cleared.insert(cache);
    worker().async([cache] {
        // Strays are stopped before the folders go, so they do not write on into a folder that is
        // being removed.
        if (const int stopped = BoundChildProcess::stopStrays(profileArgument(cache)); stopped > 0) {
            logWarning(
                QStringLiteral("stopped %1 document converter processes an earlier run left").arg(stopped));
        }
        const QFileInfoList work =
            QDir(cache).entryInfoList({QStringLiteral("work-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QFileInfo& folder : work) {
            QDir(folder.filePath()).removeRecursively();
        }
    });
}

void OfficeDocumentConverter::convert(const QString& path, Completion completion) {
    cancel();
    m_completion = std::move(completion);
    // Read after cancel() has raised it. The first convert() carries 1 and a second one 2, so a
    // late answer to the first no longer matches and is dropped.
    const quint64 generation = m_generation;
    QPointer<OfficeDocumentConverter> self(this);
    if (!handles(path)) {
        // Deferred like the worker's answer and under the same test, so a cancel() made before it
        // runs silences it too.
        dispatch::mainAsync(
            [self, generation] {
                if (self && generation == self->m_generation) {
                    self->finish({Outcome::Failed, {}});
                }
            },
            this);
        return;
    }
    const QString cache = cacheDirectory();
    clearLeftovers(cache);
    // Path, cache and size limit travel as copies, because the members belong to the main thread
    // and may be changed while the worker reads.
    worker().async([self, generation, path, cache, maxSize = m_maxDocumentSize] {
        const Prepared prepared = Prepared::of(path, cache, maxSize);
        // This must run even when the converter is gone or has moved on, since its second branch
        // is what removes the work folder nobody will use.
        dispatch::mainAsync([self, generation, prepared] {
            if (self && generation == self->m_generation) {
                self->started(prepared);
            } else if (!prepared.workDirectory.isEmpty()) {
                QDir(prepared.workDirectory).removeRecursively();
            }
        });
    });
}

void OfficeDocumentConverter::started(const Prepared& prepared) {
    if (!prepared.ready) {
        finish({prepared.outcome, prepared.pdfPath});
        return;
    }
    // From here the folder belongs to this object, and stopChild() removes it on each way out.
    m_workDirectory = prepared.workDirectory;
    m_hash = prepared.hash;
    // Tested only after the preparation, so a document with a kept PDF still shows where the
    // program is not installed.
    if (!isInstalled()) {
        stopChild();
        finish({Outcome::NotInstalled, {}});
        return;
    }
    if (s_running && s_running != this) {
        // Copied first, because stopChild() on the older converter sets s_running to null and
        // finish() still needs the pointer.
        OfficeDocumentConverter* older = s_running;
        older->stopChild();
        older->finish({Outcome::Cancelled, {}});
    }
    m_process = new QProcess(this);
    m_refusalsNoted = BoundChildProcess::setUp(*m_process, programPath(),
                                               {
                                                   QString::fromLatin1(profileArgument(cacheDirectory())),
                                                   QStringLiteral("--headless"),
                                                   QStringLiteral("--norestore"),
                                                   QStringLiteral("--nologo"),
                                                   QStringLiteral("--nodefault"),
                                                   QStringLiteral("--convert-to"),
                                                   QStringLiteral("pdf"),
                                                   QStringLiteral("--outdir"),
                                                   m_workDirectory + QStringLiteral("/out"),
                                                   prepared.input,
                                               },
                                               m_memoryLimit, refusalNote());
    m_process->setWorkingDirectory(m_workDirectory);
    // Errors go to this program's own error output and standard output is discarded, so no output
    // piles up unread.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        childEnded(status == QProcess::NormalExit, exitCode);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is handled here, since QProcess then emits no finished(). A crash
        // emits both signals, and acting on it here as well would end the run twice.
        if (error == QProcess::FailedToStart) {
            stopChild();
            finish({Outcome::Failed, {}});
        }
    });
    m_limitTask = Clock::schedule(
        m_timeLimit,
        [this] {
            // The task is already running, so its number is cleared to keep stopChild() from
            // cancelling it.
            m_limitTask = 0;
            logWarning(
                QStringLiteral("the document converter ran past %1 s and was stopped").arg(m_timeLimit));
            stopChild();
            finish({Outcome::TimedOut, {}});
        },
        this);
    m_peakMemory = 0;
    // With a limit of 0 there is no watch, and childEnded() does not answer OutOfMemory.
    if (m_memoryLimit > 0) {
        m_memoryWatch = new QTimer(this);
        m_memoryWatch->setInterval(kMemoryLookMs);
        connect(m_memoryWatch, &QTimer::timeout, this, &OfficeDocumentConverter::checkMemory);
        m_memoryWatch->start();
    }
    s_running = this;
    m_process->start();
    // Stored apart because processId() is 0 once the child has ended, while stopChild() still
    // needs the number to reach the rest of the group.
    m_childGroup = m_process->processId();
}

// Only looks: the bound itself stops the child (a large document may come close to it and convert).
void OfficeDocumentConverter::checkMemory() {
    if (m_process) {
        // The maximum over all looks is kept, so a lower reading later does not hide an earlier
        // peak.
        m_peakMemory = std::max(m_peakMemory, BoundChildProcess::peakMemoryBelow(m_process->processId()));
    }
}

QString OfficeDocumentConverter::refusalNote() const {
    return m_workDirectory + QStringLiteral("/refused-allocation");
}

void OfficeDocumentConverter::childEnded(bool normalExit, int exitCode) {
    // LibreOffice names its output after the input, so "document.docx" becomes "document.pdf". The
    // input name chosen in Prepared::of() and this one must change together.
    const QString pdf = m_workDirectory + QStringLiteral("/out/document.pdf");
    Result result;
    // A clean exit alone does not count as success: the PDF must be there and hold something.
    if (normalExit && exitCode == 0 && QFileInfo(pdf).size() > 0) {
        const QString cache = cacheDirectory();
        const QString kept = pdfPathForHash(cache, m_hash);
        // QFile::rename() does not overwrite, so a PDF already kept under this hash has to go
        // first. If the rename fails, the result keeps its default, Failed.
        QFile::remove(kept);
        if (QFile::rename(pdf, kept)) {
            result = {Outcome::Converted, kept};
            worker().async(
                [cache, bytes = m_keptBytes, count = m_keptCount] { pruneKept(cache, bytes, count); });
        }
    } else {
        // Must be read before stopChild(), which removes the work folder the note lies in.
        const quint64 refused = BoundChildProcess::refusedAllocation(refusalNote());
        // Where refusals are noted, only the note decides and the peak is ignored. Otherwise
        // closeness does: with a bound of 2048 MB, a peak of 1984 MB counts as met (1984 + 64 =
        // 2048), while 1983 MB is reported as Failed.
        const bool metTheBound =
            m_memoryLimit > 0 &&
            (m_refusalsNoted ? refused > 0 : m_peakMemory + kNearTheBound >= m_memoryLimit);
        result.outcome = metTheBound ? Outcome::OutOfMemory : Outcome::Failed;
        QString message = QStringLiteral("the document converter ended without a PDF (exit %1) at %2 MB of "
                                         "address space, its bound being %3 MB")
                              .arg(exitCode)
                              .arg(m_peakMemory >> 20)
                              .arg(m_memoryLimit >> 20);
        if (refused > 0) {
            message += QStringLiteral(", which refused it %1 bytes more").arg(refused);
        }
        logWarning(message);
    }
    stopChild();
    finish(result);
}

// Brings the object back to idle and can be called in any state, as each part tests or resets its
// own member. It leaves m_completion alone: the caller decides whether to report through finish()
// or stay silent.
void OfficeDocumentConverter::stopChild() {
    if (m_limitTask) {
        Clock::cancel(m_limitTask);
        m_limitTask = 0;
    }
    // Deleting the timer directly relies on checkMemory(), its slot, never calling stopChild().
    delete m_memoryWatch;
    m_memoryWatch = nullptr;
    if (m_process) {
        // Disconnected before the stop, or the killed child's finished() would enter childEnded()
        // and report a second result.
        m_process->disconnect(this);
        BoundChildProcess::stop(*m_process);
        // Possibly inside the child's own signal.
        m_process->deleteLater();
        m_process = nullptr;
    }
    // What the child left of its group after it ended.
    if (m_childGroup > 0) {
        ::kill(pid_t(-m_childGroup), SIGKILL);
        m_childGroup = 0;
    }
    // Removed only after the child and its group were told to end, so less can still be writing
    // there.
    if (!m_workDirectory.isEmpty()) {
        QDir(m_workDirectory).removeRecursively();
        m_workDirectory.clear();
    }
    m_hash.clear();
    // Another converter may hold the place by now; only the holder clears it.
    if (s_running == this) {
        s_running = nullptr;
    }
}

void OfficeDocumentConverter::finish(const Result& result) {
    // Taken out before the call, because the completion may call convert() on this object and
    // store a new one. The member is then emptied explicitly, as a moved-from std::function has no
    // defined content. Nothing of the object is touched after the call.
    Completion completion = std::move(m_completion);
    m_completion = {};
    if (completion) {
        completion(result);
    }
}

void OfficeDocumentConverter::cancel() {
    // Raising the number makes answers that are still queued fail their test, which stopping the
    // child alone would not do.
    ++m_generation;
    stopChild();
    m_completion = {};
}
