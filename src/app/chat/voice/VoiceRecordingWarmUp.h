#pragma once

// What the first recording of a process would otherwise load on the window's thread at the press
// of the hold-to-talk button: the codecs module (FFmpeg and its AAC encoder) and the multimedia
// module (the sound server's client). Loaded on a worker once a voice panel has shown its first
// frame, while a person moves to the button; a press that comes before the worker is done waits
// for the same loads, as it did without it.
class VoiceRecordingWarmUp {
public:
    // Once per process; later calls do nothing. Main thread.
    static void start();
    // The worker's part, on the calling thread.
    static void loadAway();
    // The worker's part has finished. Any thread.
    [[nodiscard]] static bool isDone();
};
