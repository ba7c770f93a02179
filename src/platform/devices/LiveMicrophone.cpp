#include "LiveMicrophone.h"

#include "Log.h"
#include "MultimediaBackend.h"
#include "MultimediaModule.h"

#include <cstring>

namespace {

// A tenth of a second per read keeps the level meter lively and a stop loses little.
constexpr double kBufferSeconds = 0.1;

} // namespace

bool LiveMicrophone::hasInputDevice() {
    MultimediaBackend* backend = MultimediaModule::backend();
    return backend && backend->hasAudioInput();
}

std::unique_ptr<LiveMicrophone> LiveMicrophone::open(int sampleRate, QString* error) {
    MultimediaBackend* backend = MultimediaModule::backend();
    if (!backend || !backend->hasAudioInput()) {
        if (error) {
            *error = kNoInputText;
        }
        return nullptr;
    }
    QString why;
    std::unique_ptr<AudioInputStream> stream =
        backend->openAudioInput(sampleRate, int(sampleRate * kBufferSeconds) * 2, &why);
    if (!stream) {
        logWarning(QStringLiteral("microphone: %1").arg(why));
        if (error) {
            *error = kCannotOpenText;
        }
        return nullptr;
    }
    std::unique_ptr<LiveMicrophone> microphone(new LiveMicrophone(sampleRate));
    microphone->m_device = stream->device();
    microphone->m_stream = std::move(stream);
    LiveMicrophone* self = microphone.get();
    connect(microphone->m_device, &QIODevice::readyRead, self, [self] {
        if (self->readAvailable() && self->m_ready) {
            self->m_ready();
        }
    });
    return microphone;
}

LiveMicrophone::LiveMicrophone(int sampleRate) : m_sampleRate(sampleRate) {}

LiveMicrophone::~LiveMicrophone() {
    if (m_device) {
        m_device->disconnect(this);
        m_device = nullptr;
    }
    m_stream.reset();
}

void LiveMicrophone::handOverTo(QThread* thread) {
    if (m_device) {
        m_device->moveToThread(thread);
    }
    moveToThread(thread);
}

bool LiveMicrophone::readAvailable() {
    if (isLost()) {
        return false;
    }
    QByteArray bytes = m_partial + m_device->readAll();
    const qsizetype whole = bytes.size() / 2;
    m_partial = bytes.mid(whole * 2);
    if (whole == 0) {
        return false;
    }
    const size_t before = m_pending.size();
    m_pending.resize(before + size_t(whole));
    std::memcpy(m_pending.data() + before, bytes.constData(), size_t(whole) * 2);
    return true;
}

void LiveMicrophone::drain(std::function<void(bool whole)> drained) {
    m_stream->drain([this, drained = std::move(drained)](bool whole) {
        readAvailable();
        drained(whole);
    });
}

std::vector<int16_t> LiveMicrophone::takeSamples() {
    readAvailable();
    return std::exchange(m_pending, {});
}
