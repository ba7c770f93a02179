#pragma once

#include "RVAccount.h"

#include <memory>

// The signed-in account as one immutable value, readable from any thread. The account manager
// replaces it whole whenever the account changes; the layers it is built on (the HTTP layer, the
// store), which cannot reach the manager, read it here. A reader keeps the value it took, never
// a record that changes under it.
class RVSignedInAccount {
public:
    using Snapshot = std::shared_ptr<const RVAccount>;

    // Null while nobody is signed in.
    [[nodiscard]] static Snapshot current();
    // Written by the account manager only.
    static void replace(Snapshot account);
    // Replaces the value only while it is still expected; false when another took its place.
    static bool replaceIf(const Snapshot& expected, Snapshot account);
};
