#include "FileSizeText.h"

QString fileSizeText(qint64 bytes) {
    if (bytes < 1024) {
        return QStringLiteral("%1B").arg(bytes);
    }
    // Scaled in single precision, as the file screens have always shown it.
    if (bytes < 1024 * 1024) {
        return QString::asprintf("%.2fKB", double(float(bytes) * (1.0f / 1024.0f)));
    }
    return QString::asprintf("%.2fM", double(float(bytes) * (1.0f / (1024.0f * 1024.0f))));
}
