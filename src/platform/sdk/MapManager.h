#pragma once

#include <QString>

// The map SDK's start: its location service takes the access key, and a manager starts the
// SDK with it. Location, geocoding and place search are served by the platform server; here
// the start only checks that a key was given.
class MapManager {
public:
    static void setLocationServiceAccessKey(const QString& key);
    // False (start refused) when the key is empty.
    bool start(const QString& key);

    [[nodiscard]] static bool isStarted();
    [[nodiscard]] static bool hasLocationServiceKey();
    static void reset();
};
