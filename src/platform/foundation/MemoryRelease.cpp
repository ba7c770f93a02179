#include "MemoryRelease.h"

#include "Dispatch.h"

#include <QFile>

#include <atomic>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace memory_release {

namespace {
std::atomic_bool g_pending{false};
}

void returnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void returnFreedMemorySoon() {
    if (g_pending.exchange(true)) {
        return;
    }
    dispatch::mainAsync([] {
        g_pending = false;
        returnFreedMemory();
    });
}

long long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

} // namespace memory_release
