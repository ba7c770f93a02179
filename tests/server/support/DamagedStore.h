#pragma once

#include <QString>

namespace testing_support {

// A data folder whose store holds count chat messages of the user's conversation with the peer
// (some hundred bytes each, so a few hundred fill some 200 pages), kept by an earlier server:
// its closing left them all in server.sqlite.
void storeMessages(const QString& folder, qint64 uid, qint64 peer, int count);

// Random bytes (the same each run) over length bytes of the file from offset on, as a disk that
// lost a few blocks; a length of 0 runs to the end. False (with a failure) when the file is
// shorter.
bool damageFile(const QString& path, qint64 offset, qint64 length);

} // namespace testing_support
