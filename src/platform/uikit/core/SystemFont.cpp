#include "SystemFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The worker's progress. Never destroyed: a worker still waiting when the process ends must not
// find it gone.
struct Preparation {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool applicationMade = false;
    bool done = false;
};

Preparation& preparation() {
    static auto* state = new Preparation;
    return *state;
}

void prepare() {
    // Fontconfig keeps one default configuration for the process, made by whichever thread asks
    // first; a thread that asks while it is being made builds one of its own and throws one
    // away. The main thread waits for this one instead (waitUntilPrepared).
    FcInit();
    Preparation& state = preparation();
    {
        std::unique_lock lock(state.mutex);
        state.changed.wait(lock, [&state] { return state.applicationMade; });
    }
    // Qt fills its font database once, under its own lock, from whichever thread asks first.
    (void)QFontDatabase::families();
    std::lock_guard lock(state.mutex);
    state.done = true;
    state.changed.notify_all();
}

} // namespace

void system_font::prepareInBackground() {
    Preparation& state = preparation();
    std::lock_guard lock(state.mutex);
    state.started = true;
    std::thread(prepare).detach();
}

void system_font::install() {
    QFont font = QGuiApplication::font();
    // Written as Qt writes a family it substitutes for an alias (in lower case): font engines are
    // keyed by the family as written, so the brand aliases of this family share the system
    // font's engines instead of making their own at each size. Where the family is missing,
    // Fontconfig's match for it is the old default.
    font.setFamilies({QString::fromLatin1(kFamily).toLower()});
    QGuiApplication::setFont(font);

    Preparation& state = preparation();
    std::lock_guard lock(state.mutex);
    if (state.started && !state.applicationMade) {
        state.applicationMade = true;
        state.changed.notify_all();
        // The worker reads Qt's font database, which must not end before it.
        qAddPostRoutine(&system_font::waitUntilPrepared);
    }
}

void system_font::waitUntilPrepared() {
    Preparation& state = preparation();
    std::unique_lock lock(state.mutex);
    if (state.applicationMade) {
        state.changed.wait(lock, [&state] { return state.done; });
    }
}
