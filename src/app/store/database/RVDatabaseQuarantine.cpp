#include "RVDatabaseQuarantine.h"

#include "Clock.h"
#include "Log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

const char* const kCompanions[] = {"-wal", "-shm"};

bool nameTaken(const QString& base) {
    if (QFileInfo::exists(base)) {
        return true;
    }
    for (const char* suffix : kCompanions) {
        if (QFileInfo::exists(base + QLatin1String(suffix))) {
            return true;
        }
    }
    return false;
}

// A name no earlier quarantine used: two failures within a second get "-2", "-3", ...
QString freeName(const QString& path) {
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(Clock::nowMs()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".damaged-") + stamp;
    QString candidate = base;
    for (int n = 2; nameTaken(candidate); ++n) {
        candidate = base + QStringLiteral("-%1").arg(n);
    }
    return candidate;
}

} // namespace

QString RVDatabaseQuarantine::moveAside(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    const QString target = freeName(path);
    // The journals go first: one left beside a fresh file would be replayed into it, so when
    // one cannot move, nothing moves.
    for (const char* suffix : kCompanions) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QDir().rename(companion, target + QLatin1String(suffix))) {
            logError(QStringLiteral("cannot move %1 aside").arg(QFileInfo(companion).fileName()));
            return {};
        }
    }
    // QDir::rename moves folders as well as files: a folder in the file's place goes aside too.
    if (!QDir().rename(path, target)) {
        logError(QStringLiteral("cannot move the damaged database %1 aside").arg(QFileInfo(path).fileName()));
        return {};
    }
    logWarning(QStringLiteral("damaged database kept as %1").arg(QFileInfo(target).fileName()));
    return target;
}
