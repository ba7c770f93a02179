#include "DocumentProviders.h"

#include "Paths.h"

#include <mutex>

namespace {
std::mutex gMutex; // guards gRoot
QString gRoot;
} // namespace

QString DocumentProviders::root() {
    QString folder;
    {
        std::lock_guard lock(gMutex);
        folder = gRoot;
    }
    if (folder.isEmpty()) {
        folder = Paths::home() + QStringLiteral("/Files");
    }
    Paths::ensureDir(folder + QLatin1Char('/') + kICloudName);
    return folder;
}

QString DocumentProviders::iCloudFolder() {
    return root() + QLatin1Char('/') + kICloudName;
}

void DocumentProviders::setRoot(const QString& folder) {
    std::lock_guard lock(gMutex);
    gRoot = folder;
}
