#pragma once

#include <QString>
#include <QUrl>

// The files clients uploaded, under the server's files folder.
namespace StoredFiles {

// The real path of the stored file of that name; empty unless it is a regular file really inside
// the folder (a link that leads out of it does not count).
[[nodiscard]] QString pathOf(const QString& filesDir, const QString& name);
// The stored file's name from a name or from an address the server gave out
// (".../files/NAME"); empty when it names none.
[[nodiscard]] QString nameOf(const QString& filesDir, const QString& nameOrUrl);
// The stored file's name from an address of this server's own files (baseUrl's scheme, host and
// port, or another loopback name for a loopback base, then "/files/NAME", nothing after it);
// empty when the address points anywhere else or names no stored file.
[[nodiscard]] QString nameAtOwnAddress(const QString& filesDir, const QUrl& baseUrl, const QString& address);

} // namespace StoredFiles
