#pragma once

#include <QString>

// The one way the client writes a byte count for a person: "1023B", "4.28KB", "5120.00M" (bytes
// below 1024, then kilobytes and megabytes of 1024 with two decimals). The chat's file bubble, the
// received-file screen and the document preview's card all show this, so a file reads the same
// wherever it appears.
[[nodiscard]] QString fileSizeText(qint64 bytes);
