#include "PulseAudioInputStream.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A server on this machine answers in milliseconds; one that does not is taken as absent, as
// the question for the default input takes it.
constexpr pa_usec_t kAnswerMicroseconds = 1500 * 1000;
// How far the stream's time may lag the time that passed before the input counts as having
// stopped: a device's clock and the server's estimate of what it holds stray by hundredths, a
// suspended input or a device that hands over nothing by all the time it is away.
constexpr pa_usec_t kFallBehindMicroseconds = 300 * 1000;
// How often the stream's time is asked for while it records. The library's own timing updates
// pause while the source is suspended, which is just when they are wanted.
constexpr pa_usec_t kWatchMicroseconds = 500 * 1000;

// The setting up waits on the server's thread for one of these, whichever comes first.
struct SetUp {
    pa_threaded_mainloop* loop = nullptr;
    bool timedOut = false;
};

// The stream's time and the moment it was told (the real-time clock of libpulse).
struct TimingAnswer {
    pa_threaded_mainloop* loop = nullptr;
    bool came = false;
    bool success = false;
    pa_usec_t heard = 0;
    pa_usec_t at = 0;
};

void signalLoop(pa_threaded_mainloop* loop) {
    pa_threaded_mainloop_signal(loop, 0);
}

} // namespace

PulseCaptureBuffer::PulseCaptureBuffer() {
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void PulseCaptureBuffer::append(const char* bytes, size_t size) {
    std::lock_guard lock(m_mutex);
    if (bytes) {
        m_bytes.append(bytes, qsizetype(size));
    } else {
        m_bytes.append(qsizetype(size), '\0');
    }
    if (m_announced) {
        return;
    }
    m_announced = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                std::lock_guard lock(m_mutex);
                m_announced = false;
            }
            emit readyRead();
        },
        Qt::QueuedConnection);
}

void PulseCaptureBuffer::markLost() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (bytesAvailable() > 0) {
                emit readyRead();
            }
            close();
        },
        Qt::QueuedConnection);
}

qint64 PulseCaptureBuffer::bytesAvailable() const {
    std::lock_guard lock(m_mutex);
    return m_bytes.size() + QIODevice::bytesAvailable();
}

qint64 PulseCaptureBuffer::readData(char* data, qint64 maxSize) {
    std::lock_guard lock(m_mutex);
    const qint64 count = std::min<qint64>(maxSize, m_bytes.size());
    std::memcpy(data, m_bytes.constData(), size_t(count));
    m_bytes.remove(0, count);
    return count;
}

PulseAudioInputStream::PulseAudioInputStream() : m_buffer(std::make_unique<PulseCaptureBuffer>()) {}

std::unique_ptr<PulseAudioInputStream> PulseAudioInputStream::open(const QString& sourceName, int sampleRate,
                                                                   int bufferBytes, QString* error) {
    std::unique_ptr<PulseAudioInputStream> stream(new PulseAudioInputStream());
    if (!stream->start(sourceName, sampleRate, bufferBytes, error)) {
        return nullptr;
    }
    return stream;
}

bool PulseAudioInputStream::start(const QString& sourceName, int sampleRate, int bufferBytes,
                                  QString* error) {
    auto fail = [error](const char* text) {
        if (error) {
            *error = QString::fromLatin1(text);
        }
        return false;
    };
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        return fail("The sound server's loop did not start.");
    }
    pa_threaded_mainloop_lock(m_loop);
    SetUp setUp{m_loop};
    auto waitFor = [&](auto done) {
        while (!done() && !setUp.timedOut) {
            pa_threaded_mainloop_wait(m_loop);
        }
        return done();
    };
    bool started = false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "lanxu");
    // No autospawn: a machine without a server keeps having none.
    if (m_context && pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_context_set_state_callback(
            m_context, [](pa_context*, void* loop) { signalLoop(static_cast<pa_threaded_mainloop*>(loop)); },
            m_loop);
        pa_time_event* deadline = pa_context_rttime_new(
            m_context, pa_rtclock_now() + kAnswerMicroseconds,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* waiting = static_cast<SetUp*>(data);
                waiting->timedOut = true;
                signalLoop(waiting->loop);
            },
            &setUp);
        const bool connected = waitFor([&] {
                                   const pa_context_state_t state = pa_context_get_state(m_context);
                                   return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                               }) &&
                               pa_context_get_state(m_context) == PA_CONTEXT_READY;
        if (connected) {
            const pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), 1};
            m_stream = pa_stream_new(m_context, "voice", &spec, nullptr);
        }
        if (m_stream) {
            pa_stream_set_state_callback(
                m_stream,
                [](pa_stream*, void* loop) { signalLoop(static_cast<pa_threaded_mainloop*>(loop)); }, m_loop);
            pa_buffer_attr attributes;
            std::memset(&attributes, 0xff, sizeof attributes); // the server's choice for the rest
            attributes.fragsize = uint32_t(std::max(bufferBytes, 2));
            const QByteArray source = sourceName.toUtf8();
            started = pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(),
                                               &attributes, PA_STREAM_ADJUST_LATENCY) >= 0 &&
                      waitFor([&] {
                          const pa_stream_state_t state = pa_stream_get_state(m_stream);
                          return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                      }) &&
                      pa_stream_get_state(m_stream) == PA_STREAM_READY;
        }
        if (started) {
            // The input is heard from the stream's time now: a source may hand over at once sound
            // it held from before the opening, which is no part of what the opening asked for.
            TimingAnswer answer{m_loop};
            pa_operation* question = pa_stream_update_timing_info(
                m_stream,
                [](pa_stream* stream, int success, void* data) {
                    auto* answer = static_cast<TimingAnswer*>(data);
                    answer->came = true;
                    answer->at = pa_rtclock_now();
                    answer->success = success != 0 && pa_stream_get_time(stream, &answer->heard) == 0;
                    signalLoop(answer->loop);
                },
                &answer);
            started = question && waitFor([&] { return answer.came; }) && answer.success;
            m_heardAtOpening = answer.heard;
            m_openedAt = answer.at;
            m_startBytes = pa_usec_to_bytes(answer.heard, pa_stream_get_sample_spec(m_stream));
            if (question) {
                if (!answer.came) {
                    pa_operation_cancel(question);
                }
                pa_operation_unref(question);
            }
        }
        if (deadline) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(deadline);
        }
    }
    if (started) {
        // What came meanwhile waits in the stream.
        pa_stream_set_read_callback(
            m_stream,
            [](pa_stream*, size_t, void* self) { static_cast<PulseAudioInputStream*>(self)->takeReadable(); },
            this);
        takeReadable();
        // The stream's time, asked for now and then, tells an input that stopped hearing.
        m_watch = pa_context_rttime_new(
            m_context, pa_rtclock_now() + kWatchMicroseconds,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                static_cast<PulseAudioInputStream*>(self)->askForTheTime();
            },
            this);
        // From now on a server or an input that goes away ends the reading.
        pa_stream_set_state_callback(
            m_stream,
            [](pa_stream* stream, void* self) {
                if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
                    static_cast<PulseAudioInputStream*>(self)->lost();
                }
            },
            this);
        pa_context_set_state_callback(
            m_context,
            [](pa_context* context, void* self) {
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                    static_cast<PulseAudioInputStream*>(self)->lost();
                }
            },
            this);
    }
    pa_threaded_mainloop_unlock(m_loop);
    if (!started) {
        release();
        return fail(setUp.timedOut ? "The sound server did not answer in time."
                                   : "The sound server refused the input.");
    }
    return true;
}

PulseAudioInputStream::~PulseAudioInputStream() {
    release();
}

void PulseAudioInputStream::release() {
    if (!m_loop) {
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    endDrain(false, false);
    stopWatching();
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

void PulseAudioInputStream::takeReadable() {
    // Once the release is asked for, what comes waits in the stream until its end is known: a
    // server that stalled across the release hands over what was heard after it as well.
    if (m_drained && !m_endBytes) {
        return;
    }
    const void* data = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(m_stream) > 0 && pa_stream_peek(m_stream, &data, &size) == 0 && size > 0) {
        const uint64_t from = m_streamBytes;
        m_streamBytes += size;
        const uint64_t keptFrom = std::max(from, m_startBytes);
        const uint64_t keptTo = m_endBytes ? std::min(m_streamBytes, *m_endBytes) : m_streamBytes;
        if (keptTo > keptFrom) {
            m_buffer->append(data ? static_cast<const char*>(data) + (keptFrom - from) : nullptr,
                             size_t(keptTo - keptFrom));
        }
        pa_stream_drop(m_stream);
    }
    if (m_endBytes && m_streamBytes >= *m_endBytes) {
        endDrain(true);
    }
}

bool PulseAudioInputStream::fellBehind(uint64_t heard, uint64_t at) const {
    const uint64_t passed = at > m_openedAt ? at - m_openedAt : 0;
    return heard + kFallBehindMicroseconds < m_heardAtOpening + passed;
}

void PulseAudioInputStream::askForTheTime() {
    pa_context_rttime_restart(m_context, m_watch, pa_rtclock_now() + kWatchMicroseconds);
    // One question at a time, however long a stalled server keeps it. A drain judges its own end,
    // by the time of the release.
    if (m_watchQuestion || m_drained || m_endBytes) {
        return;
    }
    m_watchQuestion = pa_stream_update_timing_info(
        m_stream,
        [](pa_stream* stream, int success, void* data) {
            auto* self = static_cast<PulseAudioInputStream*>(data);
            pa_operation_unref(std::exchange(self->m_watchQuestion, nullptr));
            pa_usec_t heard = 0;
            if (success && !self->m_drained && !self->m_endBytes && pa_stream_get_time(stream, &heard) == 0 &&
                self->fellBehind(heard, pa_rtclock_now())) {
                self->lost();
            }
        },
        this);
}

void PulseAudioInputStream::stopWatching() {
    if (m_watchQuestion) {
        pa_operation_cancel(m_watchQuestion);
        pa_operation_unref(std::exchange(m_watchQuestion, nullptr));
    }
    if (m_watch) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(std::exchange(m_watch, nullptr));
    }
}

void PulseAudioInputStream::drain(std::function<void(bool whole)> drained) {
    pa_threaded_mainloop_lock(m_loop);
    m_drainAskedAt = pa_rtclock_now();
    m_drained = std::move(drained);
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        m_endQuestion = pa_stream_update_timing_info(
            m_stream,
            [](pa_stream*, int success, void* self) {
                static_cast<PulseAudioInputStream*>(self)->endIsKnown(success != 0);
            },
            this);
    }
    if (m_endQuestion) {
        armDrainDeadline(kAnswerMicroseconds);
    } else {
        endDrain(false);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseAudioInputStream::endIsKnown(bool answered) {
    const pa_usec_t answeredAt = pa_rtclock_now();
    if (m_endQuestion) {
        pa_operation_unref(std::exchange(m_endQuestion, nullptr));
    }
    pa_usec_t heard = 0;
    if (!answered || pa_stream_get_time(m_stream, &heard) < 0) {
        endDrain(false);
        return;
    }
    // The time the stream had at the release: a server that answers late counts what its input
    // took in while it kept us waiting.
    const pa_usec_t late = answeredAt - std::min(answeredAt, pa_usec_t(m_drainAskedAt));
    heard -= std::min(heard, late);
    if (fellBehind(heard, m_drainAskedAt)) {
        endDrain(false);
        return;
    }
    const pa_sample_spec* spec = pa_stream_get_sample_spec(m_stream);
    m_endBytes = pa_usec_to_bytes(heard, spec);
    if (*m_endBytes > m_streamBytes) {
        // However long the source holds its sound (it hands over a latency's worth at a time),
        // but no longer.
        armDrainDeadline(pa_bytes_to_usec(*m_endBytes - m_streamBytes, spec) +
                         pa_stream_get_timing_info(m_stream)->configured_source_usec + kAnswerMicroseconds);
    }
    takeReadable();
}

void PulseAudioInputStream::armDrainDeadline(uint64_t microsecondsFromNow) {
    const pa_usec_t at = pa_rtclock_now() + microsecondsFromNow;
    if (m_drainDeadline) {
        pa_context_rttime_restart(m_context, m_drainDeadline, at);
        return;
    }
    m_drainDeadline = pa_context_rttime_new(
        m_context, at,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
            static_cast<PulseAudioInputStream*>(self)->endDrain(false);
        },
        this);
}

void PulseAudioInputStream::endDrain(bool whole, bool reported) {
    if (m_endQuestion) {
        pa_operation_cancel(m_endQuestion);
        pa_operation_unref(std::exchange(m_endQuestion, nullptr));
    }
    if (m_drainDeadline) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(std::exchange(m_drainDeadline, nullptr));
    }
    std::function<void(bool)> drained = std::exchange(m_drained, {});
    if (drained && reported) {
        // After the buffer's announcement of what came before.
        QMetaObject::invokeMethod(
            m_buffer.get(), [drained = std::move(drained), whole] { drained(whole); }, Qt::QueuedConnection);
    }
}

void PulseAudioInputStream::lost() {
    stopWatching();
    m_buffer->markLost();
    endDrain(false);
}
