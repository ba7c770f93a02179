#pragma once

#include <QString>

class MultimediaBackend;

// The program's door to the multimedia module: opened on the first recording, playback or
// camera, so Qt Multimedia and the sound server's libraries are not loaded at start. Main thread,
// but for backend() itself, which any thread may call to open the module ahead of its use: the
// opening makes no Qt object.
class MultimediaModule {
public:
    // The module's calls, or nullptr when it cannot be opened (the loader logs why, once).
    [[nodiscard]] static MultimediaBackend* backend();
    // Why a call that needed the module found none; empty when it is there.
    [[nodiscard]] static QString missingText();
};
