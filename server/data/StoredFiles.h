#pragma once

#include "DataFault.h"

#include <QString>
#include <QUrl>

class QFileDevice;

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

// Why writing the file failed: Full when its disk is full, else Other. A buffered write that
// failed does not say why (Qt tells a full disk only from a flush), so it flushes once more.
[[nodiscard]] DataFault writeFaultOf(QFileDevice& file);
// Why a file could not be made in the folder: NotWritable when the folder (or, while it is not
// there, the nearest folder above it that is) cannot be written, as on a read-only file system;
// else Other.
[[nodiscard]] DataFault makeFaultIn(const QString& folder);
// What a person is told of an upload that could not be written for the fault.
[[nodiscard]] QString writeRefusalText(DataFault fault);

} // namespace StoredFiles
