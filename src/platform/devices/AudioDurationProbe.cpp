/*
 * Asks the codecs module for a file's length; without that module the answer is nullopt.
 */
#include "AudioDurationProbe.h"

#include "MediaCodecs.h"
#include "MediaCodecsModule.h"

std::optional<double> AudioDurationProbe::secondsOfFile(const QString& path) {
    MediaCodecs* codecs = MediaCodecsModule::codecs();
    return codecs ? codecs->audioSeconds(path) : std::nullopt;
}
