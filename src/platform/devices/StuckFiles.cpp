#include "StuckFiles.h"

#include "MountTable.h"

#include <QHash>

#include <atomic>
#include <mutex>

#include <sys/eventfd.h>
#include <unistd.h>

namespace stuck_files {

namespace {

// Each held call keeps a thread or a reader process: past this many on one device, held on as
// many of its files, the process starts no more there until some have ended. A scan leaves at
// most one per mount that stopped answering, so only a great many such files come near it.
constexpr int kMaxHeldPerDevice = 64;

struct Held {
    int calls = 0;
    QString device; // as it was when the first was held: a mount may go meanwhile
};

std::mutex g_mutex;
QHash<QString, Held> g_held;        // guarded by g_mutex: path -> the calls held on it
QHash<QString, int> g_heldOnDevice; // guarded by g_mutex: device -> the calls held there
int g_count = 0;                    // guarded by g_mutex
std::atomic<bool> g_givenUp{false};

int makeGivingUpFd() {
    return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

int& givingUp() {
    static int fd = makeGivingUpFd();
    return fd;
}

thread_local WhileWaiting* t_scope = nullptr;

} // namespace

bool accepting() {
    return !g_givenUp.load();
}

bool refuses(const QString& path) {
    {
        std::lock_guard lock(g_mutex);
        if (g_held.contains(path)) {
            return true;
        }
        if (g_count == 0) {
            return false;
        }
    }
    const QString device = MountTable::deviceOf(path);
    std::lock_guard lock(g_mutex);
    return g_heldOnDevice.value(device) >= kMaxHeldPerDevice;
}

void hold(const QString& path) {
    const QString device = MountTable::deviceOf(path);
    std::lock_guard lock(g_mutex);
    Held& held = g_held[path];
    if (held.calls++ == 0) {
        held.device = device;
    }
    ++g_heldOnDevice[held.device];
    ++g_count;
}

void release(const QString& path) {
    std::lock_guard lock(g_mutex);
    const auto found = g_held.find(path);
    if (found == g_held.end()) {
        return;
    }
    const auto onDevice = g_heldOnDevice.find(found->device);
    if (onDevice != g_heldOnDevice.end() && --*onDevice == 0) {
        g_heldOnDevice.erase(onDevice);
    }
    if (--found->calls == 0) {
        g_held.erase(found);
    }
    --g_count;
}

int count() {
    std::lock_guard lock(g_mutex);
    return g_count;
}

int givingUpFd() {
    return givingUp();
}

void giveUpAll() {
    g_givenUp = true;
    const quint64 one = 1;
    if (givingUp() >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(givingUp(), &one, sizeof one);
    }
}

WhileWaiting::WhileWaiting(double seconds, std::function<void()> notice)
    : m_outer(t_scope), m_seconds(seconds), m_notice(std::move(notice)) {
    t_scope = this;
}

WhileWaiting::~WhileWaiting() {
    t_scope = m_outer;
}

bool WhileWaiting::waited(double waitedSeconds) {
    WhileWaiting* scope = t_scope;
    if (!scope || waitedSeconds < scope->m_seconds) {
        return false;
    }
    // The notice may itself read files: those calls do not notice again.
    t_scope = nullptr;
    scope->m_notice();
    t_scope = scope;
    return true;
}

double WhileWaiting::noticeAfter() {
    return t_scope ? t_scope->m_seconds : -1;
}

} // namespace stuck_files
