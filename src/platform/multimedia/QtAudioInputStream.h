#pragma once

#include "MultimediaBackend.h"

#include <QAudioSource>

// The default audio input through QAudioSource, started in pull mode: a QAudioSource pushing
// into a buffer of ours delivers nothing on Qt 6.4.
class QtAudioInputStream final : public AudioInputStream {
public:
    QtAudioInputStream(const QAudioDevice& device, const QAudioFormat& format, int bufferBytes);
    ~QtAudioInputStream() override;
    QtAudioInputStream(const QtAudioInputStream&) = delete;
    QtAudioInputStream& operator=(const QtAudioInputStream&) = delete;

    // Whether reading began.
    [[nodiscard]] bool isOpen() const { return m_device && m_source.error() == QAudio::NoError; }
    [[nodiscard]] QIODevice* device() const override { return m_device; }

private:
    QAudioSource m_source;
    QIODevice* m_device = nullptr; // owned by the source
};
