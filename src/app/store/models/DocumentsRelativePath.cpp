/*
 * Cuts a path at its first "/Documents" and later puts the current home in front.
 */
#include "DocumentsRelativePath.h"

#include "Paths.h"

namespace {
const QString kDocumentsMark = QStringLiteral("/Documents");
} // namespace

QString DocumentsRelativePath::store(const QString& path) {
    const auto mark = path.indexOf(kDocumentsMark);
    // "/old/Documents/a.png" is stored as "/Documents/a.png".
    return mark >= 0 ? path.mid(mark) : path;
}

QString DocumentsRelativePath::resolve(const QString& stored) {
    return stored.startsWith(kDocumentsMark) ? Paths::home() + stored : stored;
}
