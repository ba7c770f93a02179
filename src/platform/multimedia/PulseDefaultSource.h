#pragma once

#include <QString>

// The sound server's default input as the user chose it (PulseAudio, or PipeWire's PulseAudio
// service): its source name, which Qt Multimedia gives its inputs as QAudioDevice::id(). Asked
// anew on every call, so a change of default between recordings is followed. Empty when no
// server answers within a short time. Blocks the calling thread for that time at most.
namespace pulse_default_source {

[[nodiscard]] QString name();

} // namespace pulse_default_source
