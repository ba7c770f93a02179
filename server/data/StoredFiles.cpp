#include "StoredFiles.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace StoredFiles {

QString pathOf(const QString& filesDir, const QString& name) {
    if (name.isEmpty() || name != Paths::safeFileName(name)) {
        return {};
    }
    const QString folder = QFileInfo(filesDir).canonicalFilePath();
    const QString real = QFileInfo(QDir(filesDir).filePath(name)).canonicalFilePath();
    if (folder.isEmpty() || real.isEmpty() || !real.startsWith(folder + QLatin1Char('/')) ||
        !QFileInfo(real).isFile()) {
        return {};
    }
    return real;
}

QString nameOf(const QString& filesDir, const QString& nameOrUrl) {
    QString name = nameOrUrl;
    const int files = nameOrUrl.lastIndexOf(QLatin1String("/files/"));
    if (files >= 0) {
        name = QUrl::fromPercentEncoding(nameOrUrl.mid(files + int(qstrlen("/files/"))).toUtf8());
    }
    name = Paths::safeFileName(name);
    return pathOf(filesDir, name).isEmpty() ? QString() : name;
}

} // namespace StoredFiles
