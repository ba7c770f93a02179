/*
 * Passes calls on to an encoder from the codecs module, made on the first open() that finds the
 * module and kept across close() for later files. Until then the other calls return false.
 */
#include "AacAdtsWriter.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

AacAdtsWriter::AacAdtsWriter() = default;

AacAdtsWriter::~AacAdtsWriter() {
    close();
}

bool AacAdtsWriter::open(const QString& path, int sampleRate) {
    // Finishes a file still open before the next begins.
    close();
    if (!m_encoder) {
        MediaCodecs* codecs = MediaCodecsModule::codecs();
        if (!codecs) {
            return false;
        }
        m_encoder = codecs->makeAdtsAudioEncoder();
    }
    return m_encoder->open(path, sampleRate);
}

bool AacAdtsWriter::write(const std::vector<int16_t>& samples) {
    return m_encoder && m_encoder->write(samples);
}

bool AacAdtsWriter::close() {
    return m_encoder && m_encoder->close();
}

bool AacAdtsWriter::isOpen() const {
    return m_encoder && m_encoder->isOpen();
}
