#include "LiveMicrophone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace {

// A tenth of a second per read keeps the level meter lively and a stop loses little.
constexpr double kBufferSeconds = 0.1;

} // namespace

bool LiveMicrophone::hasInputDevice() {
    return !QMediaDevices::defaultAudioInput().isNull();
}

std::unique_ptr<LiveMicrophone> LiveMicrophone::open(int sampleRate, QString* error) {
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return nullptr;
    };
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || sampleRate <= 0) {
        return fail(QStringLiteral("No microphone is available."));
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    std::unique_ptr<LiveMicrophone> microphone(new LiveMicrophone(sampleRate));
    microphone->m_source = new QAudioSource(device, format, microphone.get());
    microphone->m_source->setBufferSize(int(sampleRate * kBufferSeconds) * 2);
    microphone->m_device = microphone->m_source->start();
    if (!microphone->m_device || microphone->m_source->error() != QAudio::NoError) {
        return fail(QStringLiteral("The microphone could not be opened."));
    }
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
    if (m_source) {
        m_source->stop();
    }
}

bool LiveMicrophone::readAvailable() {
    if (!m_device) {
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

std::vector<int16_t> LiveMicrophone::takeSamples() {
    readAvailable();
    return std::exchange(m_pending, {});
}
