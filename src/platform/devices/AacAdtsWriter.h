#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class AdtsAudioEncoder;

// Encodes 16-bit mono samples to AAC (FFmpeg's own encoder, in the codecs module) in an ADTS
// stream, as they come. Without the module nothing opens.
class AacAdtsWriter {
public:
    AacAdtsWriter();
    ~AacAdtsWriter();
    AacAdtsWriter(const AacAdtsWriter&) = delete;
    AacAdtsWriter& operator=(const AacAdtsWriter&) = delete;

    // Creates the file; false (with nothing left open) when the file or the encoder fails.
    bool open(const QString& path, int sampleRate);
    bool write(const std::vector<int16_t>& samples);
    // Encodes what is buffered and finishes the file. Also run by the destructor.
    bool close();
    [[nodiscard]] bool isOpen() const;

private:
    std::unique_ptr<AdtsAudioEncoder> m_encoder; // made by the module on the first open
};
