/*
 * Finds a shared library by name, loads it, calls its entry function and remembers the outcome for
 * the rest of the process. entry() consults the table first and goes through searchPaths() and
 * dlopen only for a name not seen before. One mutex covers both lookup and loading, so a module's
 * entry function runs once however many threads ask, and must not call entry() itself.
 */
#include "ProgramModule.h"

#include "Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <dlfcn.h>
#include <mutex>

namespace program_module {

namespace {

struct Opened {
    void* entry = nullptr;
    QString error;
};

std::mutex& openedMutex() {
    static std::mutex mutex;
    return mutex;
}

QHash<QString, Opened>& opened() {
    static QHash<QString, Opened> modules;
    return modules;
}

// Tries the existing candidates in order and stops at the first whose entry function can be
// called. Reasons from files that failed are gathered, so the final error covers each of them.
Opened open(const QString& name) {
    QStringList failures;
    for (const QString& path : searchPaths(name)) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        // Never closed: objects the module made (and their virtual tables) outlive any caller.
        void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            failures << QString::fromLocal8Bit(dlerror());
            continue;
        }
        using Entry = void* (*)();
        auto function = reinterpret_cast<Entry>(dlsym(handle, "lanxu_module_entry"));
        if (!function) {
            failures << QStringLiteral("%1 has no module entry").arg(path);
            continue;
        }
        // A module that opens is the answer, even one that hands out nothing.
        void* object = function();
        return Opened{object, object ? QString() : QStringLiteral("%1 handed out nothing").arg(path)};
    }
    // Reached with no reasons only when no candidate file existed; the message then lists the
    // places tried.
    if (failures.isEmpty()) {
        failures << QStringLiteral("lib%1.so was not found (%2)")
                        .arg(name, searchPaths(name).join(QLatin1String(", ")));
    }
    return Opened{nullptr, failures.join(QLatin1String("; "))};
}

} // namespace

QStringList searchPaths(const QString& name) {
    return pathsBesideModules(QStringLiteral("lib%1.so").arg(name));
}

QStringList pathsBesideModules(const QString& fileName) {
    const QString file = QLatin1Char('/') + fileName;
    QStringList paths;
    const QString configured = qEnvironmentVariable("LANXU_MODULE_DIR");
    if (!configured.isEmpty()) {
        paths << configured + file;
    }
    // applicationDirPath() needs an application object; without one this place is left out.
    if (QCoreApplication::instance()) {
        paths << QCoreApplication::applicationDirPath() + QStringLiteral("/../lib") + file;
    }
#ifdef LANXU_BUILD_MODULE_DIR
    paths << QStringLiteral(LANXU_BUILD_MODULE_DIR) + file;
#endif
    return paths;
}

void* entry(const QString& name, QString* error) {
    std::lock_guard lock(openedMutex());
    auto found = opened().find(name);
    if (found == opened().end()) {
        // A failure is stored as well, so it is logged once and later calls get the same error
        // without another search.
        found = opened().insert(name, open(name));
        if (!found->entry) {
            logError(QStringLiteral("module %1: %2").arg(name, found->error));
        }
    }
    if (error) {
        *error = found->error;
    }
    return found->entry;
}

} // namespace program_module
