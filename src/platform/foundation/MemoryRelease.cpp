#include "MemoryRelease.h"

#include "Dispatch.h"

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

} // namespace memory_release
