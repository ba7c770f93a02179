#pragma once

// The uid of the signed-in user as the store sees it: set when the account manager opens the
// user's database, 0 while nobody is signed in. Readable from any thread.
class RVSignedInUser {
public:
    [[nodiscard]] static int uid();
    static void setUid(int uid);
};
