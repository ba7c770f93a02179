#include "OfficeDocumentConverter.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <unistd.h>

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

QString contentHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QPointer<OfficeDocumentConverter> OfficeDocumentConverter::s_running;

OfficeDocumentConverter::OfficeDocumentConverter(QObject* parent) : QObject(parent) {}

OfficeDocumentConverter::~OfficeDocumentConverter() {
    cancel();
}

bool OfficeDocumentConverter::handles(const QString& path) {
    return kOfficeExtensions.contains(QFileInfo(path).suffix().toLower());
}

QString OfficeDocumentConverter::programPath() const {
    if (m_program.contains(QLatin1Char('/'))) {
        const QFileInfo info(m_program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(m_program);
}

bool OfficeDocumentConverter::isInstalled() const {
    return !programPath().isEmpty();
}

QString OfficeDocumentConverter::cacheDirectory() const {
    return m_cacheDirectory.isEmpty() ? Paths::caches() + QStringLiteral("/DocumentPreviews")
                                      : m_cacheDirectory;
}

QString OfficeDocumentConverter::pdfPathForHash(const QString& hash) const {
    return cacheDirectory() + QLatin1Char('/') + hash + QStringLiteral(".pdf");
}

QString OfficeDocumentConverter::cachedPdf(const QString& path) const {
    const QString hash = contentHash(path);
    if (hash.isEmpty()) {
        return {};
    }
    const QString pdf = pdfPathForHash(hash);
    return QFileInfo(pdf).size() > 0 ? pdf : QString();
}

void OfficeDocumentConverter::convert(const QString& path, Completion completion) {
    cancel();
    m_completion = std::move(completion);
    const QString hash = contentHash(path);
    Result immediate;
    if (hash.isEmpty() || !handles(path)) {
        immediate.outcome = Outcome::Failed;
    } else if (const QString kept = pdfPathForHash(hash); QFileInfo(kept).size() > 0) {
        immediate = {Outcome::Converted, kept};
    } else if (!isInstalled()) {
        immediate.outcome = Outcome::NotInstalled;
    } else {
        start(path, hash);
        if (m_process) {
            return;
        }
        immediate.outcome = Outcome::Failed;
    }
    // Answered later even when known now, so the caller has set itself up first.
    const quint64 generation = m_generation;
    dispatch::mainAsync(
        [this, generation, immediate] {
            if (generation == m_generation) {
                finish(immediate);
            }
        },
        this);
}

// The profile is the converter's own, made on first use and kept, so later conversions start
// faster; it never is the user's (~/.config/libreoffice), which a running office suite locks.
bool OfficeDocumentConverter::prepareProfile(const QString& profile) const {
    const QString settingsPath = profile + QStringLiteral("/user/registrymodifications.xcu");
    QFile existing(settingsPath);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll().contains("DisableMacrosExecution")) {
        return true;
    }
    existing.close();
    Paths::ensureDir(profile + QStringLiteral("/user"));
    QFile settings(settingsPath);
    return settings.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           settings.write(kProfileSettings) == kProfileSettings.size();
}

void OfficeDocumentConverter::start(const QString& path, const QString& hash) {
    if (s_running && s_running != this) {
        OfficeDocumentConverter* older = s_running;
        older->stopChild();
        older->finish({Outcome::Cancelled, {}});
    }
    const QString cache = Paths::ensureDir(cacheDirectory());
    const QString profile = cache + QStringLiteral("/profile");
    if (!prepareProfile(profile)) {
        logWarning(QStringLiteral("the document converter's profile cannot be written in %1").arg(cache));
        return;
    }
    QTemporaryDir work(cache + QStringLiteral("/work-XXXXXX"));
    if (!work.isValid()) {
        return;
    }
    // The child sees only a name we made: the received file's own name could start with "-" or
    // hold anything else its command line would take for more than a file.
    const QString input = work.path() + QStringLiteral("/document.") + QFileInfo(path).suffix().toLower();
    if (!QFile::copy(path, input)) {
        return;
    }
    work.setAutoRemove(false);
    m_workDirectory = work.path();
    m_hash = hash;

    m_process = new QProcess(this);
    m_process->setProgram(programPath());
    m_process->setArguments({
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        m_workDirectory + QStringLiteral("/out"),
        input,
    });
    m_process->setWorkingDirectory(m_workDirectory);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // A group of its own: the launcher starts the office program as a child of its own, and
    // stopping the conversion must stop both.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        const QString pdf = m_workDirectory + QStringLiteral("/out/document.pdf");
        Result result;
        if (status == QProcess::NormalExit && exitCode == 0 && QFileInfo(pdf).size() > 0) {
            const QString kept = pdfPathForHash(m_hash);
            QFile::remove(kept);
            if (QFile::rename(pdf, kept)) {
                result = {Outcome::Converted, kept};
            }
        }
        if (result.outcome != Outcome::Converted) {
            logWarning(QStringLiteral("the document converter ended without a PDF (exit %1)").arg(exitCode));
        }
        stopChild();
        finish(result);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            stopChild();
            finish({Outcome::Failed, {}});
        }
    });
    m_limitTask = Clock::schedule(
        m_timeLimit,
        [this] {
            m_limitTask = 0;
            logWarning(
                QStringLiteral("the document converter ran past %1 s and was stopped").arg(m_timeLimit));
            stopChild();
            finish({Outcome::TimedOut, {}});
        },
        this);
    s_running = this;
    m_process->start();
}

void OfficeDocumentConverter::stopChild() {
    if (m_limitTask) {
        Clock::cancel(m_limitTask);
        m_limitTask = 0;
    }
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            const qint64 group = m_process->processId();
            if (group > 0) {
                ::kill(pid_t(-group), SIGKILL);
            }
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        // Possibly inside the child's own signal.
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (!m_workDirectory.isEmpty()) {
        QDir(m_workDirectory).removeRecursively();
        m_workDirectory.clear();
    }
    m_hash.clear();
    if (s_running == this) {
        s_running = nullptr;
    }
}

void OfficeDocumentConverter::finish(const Result& result) {
    Completion completion = std::move(m_completion);
    m_completion = {};
    if (completion) {
        completion(result);
    }
}

void OfficeDocumentConverter::cancel() {
    ++m_generation;
    stopChild();
    m_completion = {};
}
