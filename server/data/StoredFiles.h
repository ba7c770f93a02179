#pragma once

#include <QString>

// The files clients uploaded, under the server's files folder.
namespace StoredFiles {

// The real path of the stored file of that name; empty unless it is a regular file really inside
// the folder (a link that leads out of it does not count).
[[nodiscard]] QString pathOf(const QString& filesDir, const QString& name);
// The stored file's name from a name or from an address the server gave out
// (".../files/NAME"); empty when it names none.
[[nodiscard]] QString nameOf(const QString& filesDir, const QString& nameOrUrl);

} // namespace StoredFiles
