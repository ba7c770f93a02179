#pragma once

#include <QString>
#include <QStringList>

// An album of the photo library: a smart album the system keeps (its title in English, as the
// system names it) or one the user made.
struct PhotoAssetCollection {
    enum class Type { Album = 1, SmartAlbum = 2 };
    // Subtypes the picker tells apart, with the platform's values.
    static constexpr int kSubtypeAlbumRegular = 2;
    static constexpr int kSubtypeSmartAlbumVideos = 202;
    static constexpr int kSubtypeSmartAlbumRecentlyAdded = 206;
    static constexpr int kSubtypeSmartAlbumUserLibrary = 209;
    static constexpr int kSubtypeAny = 0x7FFFFFFF;

    QString localIdentifier;
    QString localizedTitle;
    Type type = Type::Album;
    int subtype = kSubtypeAlbumRegular;
    QStringList assetIdentifiers; // in the album's own order
};
