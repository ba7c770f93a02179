#pragma once

#include <QString>
#include <QStringList>

// The pictures a launch draws before its first frame, kept in a file for the next launch, which
// draws them on a worker while the main thread builds its screens: asking for them then costs
// nothing, as ImageAssets caches pictures by name. The file holds asset names only, one a line.
class LaunchImages {
public:
    // Draws the pictures the file names on a worker, and notes the names this launch asks for
    // until its first frame.
    static void prepareInBackground(const QString& file);
    // Keeps the names noted for the next launch, writing them on a worker when they changed. Call
    // once the first frame is painted.
    static void keep(const QString& file);

    // A file's names: at most kMostNames, blank lines skipped; none when it is larger than a list
    // of names can be (then it is no such list).
    [[nodiscard]] static QStringList parse(const QByteArray& text);
    static constexpr int kMostNames = 64;
};
