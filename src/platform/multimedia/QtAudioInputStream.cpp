/*
 * Recording starts with the object and stops with it; the source's own device is what gets read.
 */
#include "QtAudioInputStream.h"

QtAudioInputStream::QtAudioInputStream(const QAudioDevice& device, const QAudioFormat& format,
                                       int bufferBytes)
    : m_source(device, format) {
    m_source.setBufferSize(bufferBytes);
    m_device = m_source.start();
}

QtAudioInputStream::~QtAudioInputStream() {
    m_source.stop();
}
