#pragma once

#include <QString>

// Moves a damaged database out of the way without losing it: the file and its "-wal" and
// "-shm" companions get one timestamped name beside the original, so a fresh store can take
// the path and the old data stays on disk for whoever wants to rescue it.
class RVDatabaseQuarantine {
public:
    // The new path of the main file ("UserDB.damaged-20261213-170502"), or empty when nothing
    // could be moved. A companion that is missing is no failure.
    static QString moveAside(const QString& path);
};
