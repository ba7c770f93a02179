/*
 * Resolves names and addresses to regular files inside one folder, and turns failed writes into a
 * fault and its text. Both name lookups cut a name out of their input and return it when pathOf
 * finds a file for it. nameOf takes whatever follows the last "/files/" and ignores the host,
 * while nameAtOwnAddress first demands the server's own scheme, host and port. Nothing is cached,
 * so an answer holds for the moment of the call.
 */
#include "StoredFiles.h"

#include "Paths.h"
#include "ServerDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

namespace {

bool isLoopbackName(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.startsWith(QLatin1String("127.")) || host == QLatin1String("::1");
}

bool isOwnHost(const QUrl& address, const QUrl& baseUrl) {
    const int defaultPort = baseUrl.scheme() == QLatin1String("https") ? 443 : 80;
    // One default port can serve both sides because differing schemes are refused first: an
    // address with port 80 matches an http base that names no port.
    if (address.scheme() != baseUrl.scheme() || address.port(defaultPort) != baseUrl.port(defaultPort)) {
        return false;
    }
    return address.host().compare(baseUrl.host(), Qt::CaseInsensitive) == 0 ||
           (isLoopbackName(address.host()) && isLoopbackName(baseUrl.host()));
}

} // namespace

namespace StoredFiles {

QString pathOf(const QString& filesDir, const QString& name) {
    if (name.isEmpty() || name != Paths::safeFileName(name)) {
        return {};
    }
    const QString folder = QFileInfo(filesDir).canonicalFilePath();
    const QString real = QFileInfo(QDir(filesDir).filePath(name)).canonicalFilePath();
    // Canonical paths have their links resolved and are empty for what does not exist. The added
    // slash keeps siblings out: with the folder /srv/files, the path /srv/files2/a starts with the
    // folder's path but not with /srv/files/.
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

QString nameAtOwnAddress(const QString& filesDir, const QUrl& baseUrl, const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !isOwnHost(url, baseUrl) || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment()) {
        return {};
    }
    QString base = baseUrl.path();
    // Base paths /app and /app/ must both give the prefix /app/files/.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    const QString prefix = base + QLatin1String("/files/");
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(prefix)) {
        return {};
    }
    const QString name = path.mid(prefix.size());
    return pathOf(filesDir, name).isEmpty() ? QString() : name;
}

DataFault writeFaultOf(QFileDevice& file) {
    if (file.error() != QFileDevice::ResourceError && file.isOpen()) {
        file.flush();
    }
    return file.error() == QFileDevice::ResourceError ? DataFault::Full : DataFault::Other;
}

DataFault makeFaultIn(const QString& folder) {
    QFileInfo info(folder);
    // Climbs to the nearest existing folder; the root test ends the loop even when nothing on the
    // way exists.
    while (!info.exists() && !info.isRoot()) {
        info.setFile(info.absolutePath());
    }
    // Root may write where the mode bits say no, so the kernel is asked (a read-only mount says no
    // to root too).
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0
               ? DataFault::NotWritable
               : DataFault::Other;
}

QString writeRefusalText(DataFault fault) {
    // A fault the server can name is told in the words a refused send uses.
    return fault == DataFault::Other ? QStringLiteral("文件保存失败") : ServerDatabase::refusalText(fault);
}

} // namespace StoredFiles
