#pragma once

#include <QByteArray>
#include <QString>

// Small voice recordings the demo's voice messages point at: "voice_demo_N.wav" (N = 1..3,
// N seconds of a tone, 8 kHz mono 16-bit), written into the files folder when missing.
void writeDemoVoiceFiles(const QString& filesDir);
// A WAV file of the given length: a tone of the given pitch.
QByteArray demoVoiceWav(int seconds, int hertz);
