#pragma once

#include <QString>

// The per-device id, kept in the secure store so that it outlives the settings.
class RVKeyChain {
public:
    // Lower-case UUID text (36 characters with dashes); created and stored on first use.
    [[nodiscard]] static QString gen_uuid();
};
