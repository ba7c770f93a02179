#pragma once

#include <QImage>
#include <QString>

// Every file path of the client. Per-user folders live under Documents/<uid> (and tmp/<uid>);
// each directory getter creates its folder when missing and returns the path even when that
// fails. File names that come from messages or the server are reduced to a safe base name
// before they are joined to a folder.
class RVFileManagerHelper {
public:
    // Standard folders.
    [[nodiscard]] static QString pathForDocumentsDirectory();
    [[nodiscard]] static QString pathForCachesDirectory();
    [[nodiscard]] static QString pathForLibraryDirectory();
    [[nodiscard]] static QString pathForApplicationSupportDirectory();
    [[nodiscard]] static QString pathForTemporaryDirectory();
    [[nodiscard]] static QString pathForMainBundleDirectory();
    // Joined with a relative path, nothing created.
    [[nodiscard]] static QString pathForDocumentsDirectoryWithPath(const QString& path);
    [[nodiscard]] static QString pathForCachesDirectoryWithPath(const QString& path);
    [[nodiscard]] static QString pathForLibraryDirectoryWithPath(const QString& path);
    [[nodiscard]] static QString pathForApplicationSupportDirectoryWithPath(const QString& path);
    [[nodiscard]] static QString pathForTemporaryDirectoryWithPath(const QString& path);
    // Joined with a relative path, created with its parents when create is true.
    static QString pathForDocumentsDirectoryWithPath(const QString& path, bool create);
    static QString pathForCachesDirectoryWithPath(const QString& path, bool create);
    static QString pathForLibraryDirectoryWithPath(const QString& path, bool create);
    static QString pathForApplicationSupportDirectoryWithPath(const QString& path, bool create);
    static QString pathForTemporaryDirectoryWithPath(const QString& path, bool create);

    [[nodiscard]] static bool existsItemAtPath(const QString& path);

    // Per-user folders.
    static QString documentsDirectoryWithUid(int uid);
    static QString tmpDirectoryPathOfCurrentUser();
    static QString tmpDirectoryPathWithUid(int uid);
    static QString imageDirectoryPathOfCurrentUser();
    static QString imageDirectoryPathWithUid(int uid);
    static QString imageDirectoryPathOfCurrentUserWithFilename(const QString& filename);
    static QString thumbnailDirectoryPathOfCurrentUser();
    static QString thumbnailDirectoryPathWithUid(int uid);
    static QString emojiCollectionDirectoryPathOfCurrentUser();
    static QString emojiCollectionDirectoryPathWithUid(int uid);
    static QString videoDirectoryPathOfCurrentUser();
    static QString videoDirectoryPathWithUid(int uid);
    static QString voiceDirectoryPathOfCurrentUser();
    static QString voiceDirectoryPathWithUid(int uid);
    static QString fileDirectoryPathOfCurrentUser();
    static QString fileDirectoryPathWithUid(int uid);
    static QString memoDirectoryPathOfCurrentUser();
    static QString memoDirectoryPathWithUid(int uid);
    static QString codeImageDirectoryPathOfCurrentUser();
    static QString codeImageDirectoryPathWithUid(int uid);
    static QString archieveDataDirectoryPathOfCurrentUser();
    static QString headImagesDirectoryPathOfCurrentUser();
    static QString headImagesDirectoryPathWithUid(int uid);
    static QString logRecordsDirectoryPath();
    static QString sysSkinDirectoryPath();
    static QString sysSkinDirectoryPathWithFilename(const QString& filename);
    static QString chatSkinDirectoryPathForAllUsers();
    static QString chatSkinDirectoryPathWithId(int chatId, int chatType);
    static QString pathForLaunchFestivalImageCache();
    static QString pathForLaunchLaunchAdImageCache();
    static QString pathForLaunchLaunchDefaultImageCache();
    static QString localDBPathOfCurrentUser();
    [[nodiscard]] static QString publicDataDBPath();
    [[nodiscard]] static QString deprecatedFilesPathWithUid(int uid);
    [[nodiscard]] static QString deprecatedGifsPathWithUid(int uid);

    // Files.
    // Downloads of one URL share one folder named by the URL's MD5.
    static QString filePathOfCurrentUserWithFileurl(const QString& fileurl, const QString& filename);
    [[nodiscard]] static QImage readFileAtPathAsImage(const QString& path);
    // Looks in the picture, thumbnail and collected-emoji folders, in that order.
    [[nodiscard]] static QImage readFileOfCurrentUserAsImageWithFilename(const QString& filename);

private:
    static QString userDirectory(int uid, const QString& name);
    static QString safeName(const QString& filename);
};
