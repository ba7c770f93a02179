#pragma once

// The audio-conversion routine: decodes the audio of the input file (AAC in ADTS or M4A, or
// anything else FFmpeg reads) and writes it as 16-bit PCM WAV at the given rate and channel
// count. Returns 0 on success; on failure the output file is removed and the result is negative.
extern "C" int aac_to_wav(const char* inputPath, const char* outputPath, int sampleRate, int channels);
