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

#if defined(__GLIBC__)
// Near the mapping threshold heap_warmup leaves (three quarters of its 6 MiB), so the first
// frame's blocks still come from the main heap it touched; over the trim threshold that warmed
// top is kept until the first frame has taken it.
constexpr int kMapThresholdBytes = 4 * 1024 * 1024;
constexpr int kTrimThresholdBytes = 8 * 1024 * 1024;
#endif
} // namespace

void limitKeptFreeMemory() {
#if defined(__GLIBC__)
    // A worker thread's heap shrinks only when a free merges into its top: malloc_trim never
    // shrinks it. Small blocks freed into glibc's fast bins are not merged, and malloc_trim (or a
    // large malloc) merges them later without shrinking, so after a picture viewer closed a
    // whole heap of freed pictures could stay with the worker's heap. Without fast bins every
    // free merges at once and shrinks the top past the trim threshold.
    mallopt(M_MXFAST, 0);
    // Fixed: glibc would raise both after each larger block freed, up to 32 MiB and 64 MiB, so
    // one big picture would have workers keep tops of up to 64 MiB from then on.
    mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
#endif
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
