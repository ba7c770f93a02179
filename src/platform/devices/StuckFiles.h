#pragma once

#include <QString>

#include <functional>

// The files that a call left behind is still held on (a read, a listing, a probe that a mount
// never answered), shared by every bounded call of the process. A file counts as stuck only
// while a call on it is held: a second call on it fails at once instead of leaving one more
// behind, while other files are read as usual. The held calls are bounded per device (the
// mount a path's name lies on, MountTable.h), so the stalls of one mount never fail the calls
// on another. Any thread.
namespace stuck_files {

// Whether calls may still be made: false once the program is ending (giveUpAll).
[[nodiscard]] bool accepting();
// Whether a call on the file is held, or the held calls on its device are already as many as
// the process keeps there.
[[nodiscard]] bool refuses(const QString& path);
void hold(const QString& path);
void release(const QString& path);
[[nodiscard]] int count();

// An fd that becomes readable, for good, once the program gives up on every call.
[[nodiscard]] int givingUpFd();
// Every call waiting now gives up at once, and every later one fails at once: the program is
// ending, and waits for none of them.
void giveUpAll();

// Each call on this thread that waits longer than `seconds` for an answer runs `notice` once,
// while it waits, as long as the scope lives (a reader shows what it found before a call that
// stalls).
class WhileWaiting {
public:
    WhileWaiting(double seconds, std::function<void()> notice);
    ~WhileWaiting();
    WhileWaiting(const WhileWaiting&) = delete;
    WhileWaiting& operator=(const WhileWaiting&) = delete;
    // For a call on this thread that has waited that long: runs the notice when it is due, and
    // answers whether it ran (the call then asks no more).
    static bool waited(double waitedSeconds);
    // The time after which the notice is due, or a negative number without a scope.
    [[nodiscard]] static double noticeAfter();

private:
    WhileWaiting* m_outer;
    double m_seconds;
    std::function<void()> m_notice;
};

} // namespace stuck_files
