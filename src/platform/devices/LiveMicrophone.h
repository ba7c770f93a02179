#pragma once

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioInputStream;

// The system's default audio input (PulseAudio or PipeWire through the multimedia module: the
// input the user chose as the sound server's default, asked anew at every opening), read as mono
// 16-bit samples at the asked rate, on readyRead. Without the module there is no input. Main
// thread, but for open(), which waits on the sound server and may run on a worker that then hands
// the microphone over (handOverTo).
class LiveMicrophone : public QObject {
public:
    // What the user is told when there is no input to record from.
    inline static const QString kNoInputText = QStringLiteral("未找到麦克风或声音服务");
    inline static const QString kCannotOpenText = QStringLiteral("麦克风无法打开");

    // Whether the machine offers an audio input at all.
    [[nodiscard]] static bool hasInputDevice();

    // Starts reading the default input; null, with the reason, when there is none or it cannot
    // be opened.
    [[nodiscard]] static std::unique_ptr<LiveMicrophone> open(int sampleRate, QString* error);
    ~LiveMicrophone() override;
    LiveMicrophone(const LiveMicrophone&) = delete;
    LiveMicrophone& operator=(const LiveMicrophone&) = delete;

    // Moves the microphone and its input's device to that thread, with the reports they have
    // queued; on the thread that opened it.
    void handOverTo(QThread* thread);

    // Called on the main thread whenever new samples were read; takeSamples() hands them out.
    void setSamplesReadyHandler(std::function<void()> handler) { m_ready = std::move(handler); }
    // Every sample read since the last call, oldest first.
    [[nodiscard]] std::vector<int16_t> takeSamples();
    // Stops hearing at this moment; the samples heard until now that were still on their way
    // (the sound server's and the device's latency) come in, then `drained` runs on this thread,
    // with whether all of them came. Asked once; the samples are taken as ever.
    void drain(std::function<void(bool whole)> drained);
    [[nodiscard]] int sampleRate() const { return m_sampleRate; }
    // The input went away (the sound server ended, the device was unplugged) or stopped hearing
    // for a while (suspended): nothing more will be read. What was read before is still handed
    // out.
    [[nodiscard]] bool isLost() const { return !m_device || !m_device->isOpen(); }

private:
    explicit LiveMicrophone(int sampleRate);
    // Moves what the input has read into the pending samples; false when there was nothing.
    bool readAvailable();

    int m_sampleRate;
    std::unique_ptr<AudioInputStream> m_stream;
    // Owned by the stream, which closes it when the sound server or the input goes away.
    QPointer<QIODevice> m_device;
    std::vector<int16_t> m_pending;
    QByteArray m_partial; // an odd byte left between two reads
    std::function<void()> m_ready;
};
