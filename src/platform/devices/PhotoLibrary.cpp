#include "PhotoLibrary.h"

#include "Log.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString defaultRoot() {
    return Paths::home() + QStringLiteral("/PhotoLibrary");
}

// The asset's file inside the library folder, or empty when the name would leave it.
QString fileInside(const QString& root, const QString& relative) {
    if (relative.isEmpty() || QDir::isAbsolutePath(relative)) {
        return {};
    }
    const QString rootPath = QDir::cleanPath(QDir(root).absolutePath());
    const QString path = QDir::cleanPath(rootPath + QLatin1Char('/') + relative);
    return path.startsWith(rootPath + QLatin1Char('/')) ? path : QString();
}

} // namespace

PhotoLibrary& PhotoLibrary::shared() {
    static PhotoLibrary library;
    return library;
}

void PhotoLibrary::setRoot(const QString& folder) {
    std::lock_guard lock(m_mutex);
    m_root = folder;
    loadLocked();
}

QString PhotoLibrary::root() const {
    std::lock_guard lock(m_mutex);
    return m_root.isEmpty() ? defaultRoot() : m_root;
}

bool PhotoLibrary::reload() {
    std::lock_guard lock(m_mutex);
    return loadLocked();
}

void PhotoLibrary::ensureLoadedLocked() const {
    if (!m_loaded) {
        const_cast<PhotoLibrary*>(this)->loadLocked();
    }
}

bool PhotoLibrary::loadLocked() {
    m_loaded = true;
    m_assets.clear();
    m_albums.clear();
    const QString folder = m_root.isEmpty() ? defaultRoot() : m_root;
    QFile file(folder + QStringLiteral("/library.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        logWarning(QStringLiteral("photo library manifest unreadable: %1").arg(error.errorString()));
        return false;
    }
    for (const QJsonValue& value : doc.object().value(QStringLiteral("assets")).toArray()) {
        const QJsonObject object = value.toObject();
        PhotoAsset asset;
        asset.localIdentifier = object.value(QStringLiteral("id")).toString();
        asset.filePath = fileInside(folder, object.value(QStringLiteral("file")).toString());
        if (asset.localIdentifier.isEmpty() || asset.filePath.isEmpty()) {
            logWarning(QStringLiteral("photo library: asset without id or usable file skipped"));
            continue;
        }
        asset.mediaType = object.value(QStringLiteral("mediaType")).toString() == QLatin1String("video")
                              ? PhotoAsset::MediaType::Video
                              : PhotoAsset::MediaType::Image;
        asset.creationDate =
            QDateTime::fromString(object.value(QStringLiteral("created")).toString(), Qt::ISODate);
        asset.pixelWidth = object.value(QStringLiteral("width")).toInt();
        asset.pixelHeight = object.value(QStringLiteral("height")).toInt();
        asset.duration = object.value(QStringLiteral("duration")).toDouble();
        asset.cloudOnly = object.value(QStringLiteral("cloudOnly")).toBool();
        asset.downloadBytesPerSecond = object.value(QStringLiteral("downloadBytesPerSecond")).toInteger();
        asset.downloadFails = object.value(QStringLiteral("downloadFails")).toBool();
        m_assets.append(asset);
    }
    for (const QJsonValue& value : doc.object().value(QStringLiteral("albums")).toArray()) {
        const QJsonObject object = value.toObject();
        Album album{object.value(QStringLiteral("title")).toString(), {}};
        for (const QJsonValue& id : object.value(QStringLiteral("assets")).toArray()) {
            album.assetIdentifiers.append(id.toString());
        }
        m_albums.append(album);
    }
    return true;
}

std::optional<PhotoAsset> PhotoLibrary::fetchAsset(const QString& localIdentifier) const {
    std::lock_guard lock(m_mutex);
    ensureLoadedLocked();
    for (const PhotoAsset& asset : m_assets) {
        if (asset.localIdentifier == localIdentifier) {
            // A file deleted behind the manifest's back is an asset that no longer exists.
            if (!asset.cloudOnly && !QFileInfo::exists(asset.filePath)) {
                return std::nullopt;
            }
            return asset;
        }
    }
    return std::nullopt;
}

QList<PhotoAsset> PhotoLibrary::assets() const {
    std::lock_guard lock(m_mutex);
    ensureLoadedLocked();
    return m_assets;
}

QList<PhotoLibrary::Album> PhotoLibrary::albums() const {
    std::lock_guard lock(m_mutex);
    ensureLoadedLocked();
    return m_albums;
}
