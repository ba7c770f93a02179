/*
 * Asks the PulseAudio server for its default source, running a private main loop on the calling
 * thread until the reply comes. One deadline covers both the connecting and the question, so time
 * spent on the first is missing from the second. A failure, a refusal or a timeout gives an empty
 * string, without a reason.
 */
#include "PulseDefaultSource.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <QDeadlineTimer>

#include <memory>

namespace pulse_default_source {

namespace {

// A server on this machine answers in milliseconds; one that does not is taken as absent.
constexpr int kAnswerMilliseconds = 1500;

struct MainloopDeleter {
    void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

struct Query {
    bool answered = false;
    QString name;
};

// Runs the loop until `done` says so or the deadline passes; false on the deadline or an error.
template <typename Done> bool runUntil(pa_mainloop* loop, const QDeadlineTimer& deadline, Done done) {
    while (!done()) {
        // The deadline counts milliseconds and the loop takes microseconds: 1500 left becomes
        // 1500000, which fits an int. A wait that other events cut short goes round again with
        // what is left.
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || pa_mainloop_prepare(loop, int(left) * 1000) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

QString name() {
    const QDeadlineTimer deadline(kAnswerMilliseconds);
    std::unique_ptr<pa_mainloop, MainloopDeleter> loop(pa_mainloop_new());
    if (!loop) {
        return {};
    }
    // Declared after the loop so that it is destroyed first: the context works through the loop's
    // API and must not outlive it.
    std::unique_ptr<pa_context, ContextDeleter> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "lanxu"));
    // No autospawn: a machine without a server keeps having none.
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return {};
    }
    pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
    const bool connected = runUntil(loop.get(), deadline, [&] {
        state = pa_context_get_state(context.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!connected || state != PA_CONTEXT_READY) {
        return {};
    }
    Query query;
    pa_operation* operation = pa_context_get_server_info(
        context.get(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* answer = static_cast<Query*>(data);
            answer->answered = true;
            if (info && info->default_source_name) {
                answer->name = QString::fromUtf8(info->default_source_name);
            }
        },
        &query);
    if (!operation) {
        return {};
    }
    runUntil(loop.get(), deadline, [&] { return query.answered; });
    // The callback holds a pointer to the local query, so a question still open after a timeout is
    // cancelled before query goes away.
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return query.name;
}

} // namespace pulse_default_source
