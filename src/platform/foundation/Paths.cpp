/*
 * Settles on one home folder and derives the other folders from it. home calls setHome on first
 * use, so any of the path methods may come first. g_mutex is released before the folders are
 * created, because documents and the others call home, which locks it again.
 */
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_home
QString g_home;

void makeOwnerOnly(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

// The first non-empty choice wins: the argument, then LANXU_HOME, then Qt's application data
// location.
void Paths::setHome(const QString& dir) {
    QString chosen = dir;
    if (chosen.isEmpty()) {
        chosen = qEnvironmentVariable("LANXU_HOME");
    }
    if (chosen.isEmpty()) {
        chosen = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }
    chosen = QDir(chosen).absolutePath();
    {
        std::lock_guard lock(g_mutex);
        g_home = chosen;
    }
    ensureDir(chosen);
    ensureDir(documents());
    ensureDir(tmp());
    ensureDir(caches());
    ensureDir(preferences());
}

QString Paths::home() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_home.isEmpty()) {
            return g_home;
        }
    }
    setHome();
    std::lock_guard lock(g_mutex);
    return g_home;
}

QString Paths::documents() {
    return home() + QStringLiteral("/Documents");
}
QString Paths::tmp() {
    return home() + QStringLiteral("/tmp");
}
QString Paths::library() {
    return home() + QStringLiteral("/Library");
}
QString Paths::caches() {
    return library() + QStringLiteral("/Caches");
}
QString Paths::preferences() {
    return library() + QStringLiteral("/Preferences");
}

QString Paths::ensureDir(const QString& path) {
    const QString absolute = QDir(path).absolutePath();
    // Create level by level so every new folder gets owner-only rights.
    QStringList missing;
    // Walks up to the nearest existing folder. For /a/b/c with only /a present, the list becomes
    // /a/b, /a/b/c: parents come first, since mkdir makes a single level. Folders that already
    // exist keep their rights.
    for (QString probe = absolute; !probe.isEmpty() && !QFileInfo::exists(probe);) {
        missing.prepend(probe);
        const auto slash = probe.lastIndexOf(QLatin1Char('/'));
        probe = slash > 0 ? probe.left(slash) : QString();
    }
    for (const auto& dir : missing) {
        QDir().mkdir(dir);
        makeOwnerOnly(dir);
    }
    return absolute;
}

// Keeps the part after the last slash of either kind, so x\y/photo.png gives photo.png. An empty
// result means no usable name, as for "a/" or "..", and callers must check for it.
QString Paths::safeFileName(const QString& name) {
    QString base = name;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    base = base.section(QLatin1Char('/'), -1);
    base.remove(QChar(0));
    base = base.trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) {
        return {};
    }
    return base;
}
