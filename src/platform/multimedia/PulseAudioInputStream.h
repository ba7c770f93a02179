#pragma once

#include "MultimediaBackend.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct pa_context;
struct pa_operation;
struct pa_stream;
struct pa_threaded_mainloop;
struct pa_time_event;

// What the sound server's thread has recorded, read on the main thread. Closes itself there
// when the server or the input goes away, which is how a reader tells a lost input.
class PulseCaptureBuffer final : public QIODevice {
public:
    PulseCaptureBuffer();

    // Any thread; null bytes are silence (a hole the server left in the stream).
    void append(const char* bytes, size_t size);
    // Any thread: the input is gone; the device closes on its own thread, after what it holds
    // was announced.
    void markLost();

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    mutable std::mutex m_mutex; // guards m_bytes and m_announced
    QByteArray m_bytes;
    bool m_announced = false; // a readyRead is on its way
};

// The sound server's input read through its own client library, connected anew at every opening,
// so an input opened after the server came back works: Qt Multimedia 6.4 connects once per process
// and stops trying once a reconnection found no server. Mono 16-bit little-endian samples. An input
// whose stream time falls behind the time that passed since the opening (suspended, or a device
// that stopped handing over sound) has lost part of what was said: it counts as lost.
class PulseAudioInputStream final : public AudioInputStream {
public:
    // Null, with the reason, when no server answers or the input does not start.
    [[nodiscard]] static std::unique_ptr<PulseAudioInputStream>
    open(const QString& sourceName, int sampleRate, int bufferBytes, QString* error);
    ~PulseAudioInputStream() override;
    PulseAudioInputStream(const PulseAudioInputStream&) = delete;
    PulseAudioInputStream& operator=(const PulseAudioInputStream&) = delete;

    [[nodiscard]] QIODevice* device() const override { return m_buffer.get(); }
    // The end is the stream's time at this call: the bytes the source had taken in by then,
    // counting those its device still held. A server that answers late (a stalled one) tells its
    // time at its answer, which is taken back by the time it kept us waiting.
    void drain(std::function<void(bool whole)> drained) override;

private:
    PulseAudioInputStream();
    bool start(const QString& sourceName, int sampleRate, int bufferBytes, QString* error);
    void release();

    // The rest run on the server's thread, or with its loop locked.
    void takeReadable();
    // Whether the stream's time `heard`, which it had at `at` (the real-time clock of libpulse),
    // is short of the time that passed since the opening.
    [[nodiscard]] bool fellBehind(uint64_t heard, uint64_t at) const;
    // Asks for the stream's time, which tells whether it fell behind; again and again.
    void askForTheTime();
    void stopWatching();
    void endIsKnown(bool answered);
    void armDrainDeadline(uint64_t microsecondsFromNow);
    // Reports the drain (unless nobody waits any more: reported is false).
    void endDrain(bool whole, bool reported = true);
    void lost();

    std::unique_ptr<PulseCaptureBuffer> m_buffer;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // The rest are guarded by the loop's lock. Positions in the stream's bytes, holes counted:
    // it has handed over m_streamBytes; the buffer takes those from m_startBytes (the opening)
    // on, and up to m_endBytes once a drain knows its end.
    uint64_t m_streamBytes = 0;
    uint64_t m_startBytes = 0;
    // The stream's time at the opening (microseconds) and when it had it, and when the drain was
    // asked for, on the real-time clock of libpulse.
    uint64_t m_heardAtOpening = 0;
    uint64_t m_openedAt = 0;
    uint64_t m_drainAskedAt = 0;
    std::optional<uint64_t> m_endBytes;
    std::function<void(bool whole)> m_drained; // set while a drain waits
    pa_operation* m_endQuestion = nullptr;
    pa_time_event* m_drainDeadline = nullptr;
    pa_time_event* m_watch = nullptr;
    pa_operation* m_watchQuestion = nullptr;
};
