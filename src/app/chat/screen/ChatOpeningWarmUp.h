#pragma once

#include <QStringList>

// What the first chat a process opens would otherwise load on the window's thread at the tap:
// its pictures, the faces of the fonts its texts are set in, the patterns that find links in a
// text, the names of the faces and the loader of avatars. Loaded once the app has shown its first
// screen, while a person looks at it: on a worker what every thread shares (pictures, patterns,
// names), on the window's thread in one short turn what Qt keeps per thread (fonts) or what lives
// there (the loader).
class ChatOpeningWarmUp {
public:
    // Once per process; later calls do nothing.
    static void start();

    // The pictures a chat with one person asks for as it opens: its bars, their buttons and the
    // bubbles of texts either way.
    [[nodiscard]] static QStringList openingImages();
    // The worker's part, on the calling thread.
    static void loadAway();
    // The window thread's part; on the window's thread only.
    static void loadHere();
};
