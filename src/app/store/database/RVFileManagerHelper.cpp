/*
 * Builds the client's paths in layers. The standard folders come from Paths and the application;
 * joined() appends a relative part and created() makes the folder on request. The per-user getters
 * put the uid in between, and the "OfCurrentUser" forms look up the signed-in uid and, where a
 * "WithUid" twin exists, hand over to it. No path is kept between calls, so a result belongs to
 * the user signed in at that moment. Most getters touch the disk, since asking for a folder also
 * makes it.
 */
#include "RVFileManagerHelper.h"

#include "Paths.h"
#include "RVSignedInUser.h"
#include "StringHash.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Adds a slash only when the path brings none: "/docs" with "42" or with "/42" gives "/docs/42".
// An empty path gives the base back without a trailing slash.
QString joined(const QString& base, const QString& path) {
    if (path.isEmpty()) {
        return base;
    }
    return base + (path.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + path;
}

// An existing folder costs one check. The outcome of ensureDir is not passed on, so a caller that
// must know whether the folder is there has to test for it.
QString created(const QString& path, bool create) {
    if (create && !QFileInfo(path).isDir()) {
        Paths::ensureDir(path);
    }
    return path;
}

QString uidText(int uid) {
    return QString::number(uid);
}

// Read anew on each call: a path held across a change of account still points into the former
// user's folder.
int currentUid() {
    return RVSignedInUser::uid();
}

} // namespace

QString RVFileManagerHelper::pathForDocumentsDirectory() {
    return Paths::documents();
}
QString RVFileManagerHelper::pathForCachesDirectory() {
    return Paths::caches();
}
QString RVFileManagerHelper::pathForLibraryDirectory() {
    return Paths::library();
}
// Lies inside the library folder, so it moves along with whatever Paths::library() returns.
QString RVFileManagerHelper::pathForApplicationSupportDirectory() {
    return Paths::library() + QStringLiteral("/Application Support");
}
QString RVFileManagerHelper::pathForTemporaryDirectory() {
    return Paths::tmp();
}
// The folder of the running executable. Qt needs the application object for this, so it cannot be
// used before that is constructed.
QString RVFileManagerHelper::pathForMainBundleDirectory() {
    return QCoreApplication::applicationDirPath();
}

QString RVFileManagerHelper::pathForDocumentsDirectoryWithPath(const QString& path) {
    return joined(pathForDocumentsDirectory(), path);
}
QString RVFileManagerHelper::pathForCachesDirectoryWithPath(const QString& path) {
    return joined(pathForCachesDirectory(), path);
}
QString RVFileManagerHelper::pathForLibraryDirectoryWithPath(const QString& path) {
    return joined(pathForLibraryDirectory(), path);
}
QString RVFileManagerHelper::pathForApplicationSupportDirectoryWithPath(const QString& path) {
    return joined(pathForApplicationSupportDirectory(), path);
}
QString RVFileManagerHelper::pathForTemporaryDirectoryWithPath(const QString& path) {
    return joined(pathForTemporaryDirectory(), path);
}

// The overloads with a create flag first build the path with their one-argument twin, then pass it
// through created(). With create false both forms give the same result.
QString RVFileManagerHelper::pathForDocumentsDirectoryWithPath(const QString& path, bool create) {
    return created(pathForDocumentsDirectoryWithPath(path), create);
}
QString RVFileManagerHelper::pathForCachesDirectoryWithPath(const QString& path, bool create) {
    return created(pathForCachesDirectoryWithPath(path), create);
}
QString RVFileManagerHelper::pathForLibraryDirectoryWithPath(const QString& path, bool create) {
    return created(pathForLibraryDirectoryWithPath(path), create);
}
QString RVFileManagerHelper::pathForApplicationSupportDirectoryWithPath(const QString& path, bool create) {
    return created(pathForApplicationSupportDirectoryWithPath(path), create);
}
QString RVFileManagerHelper::pathForTemporaryDirectoryWithPath(const QString& path, bool create) {
    return created(pathForTemporaryDirectoryWithPath(path), create);
}

// Folders count as existing items too, not just files.
bool RVFileManagerHelper::existsItemAtPath(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

// The base of most per-user folders: uid 42 and "imagecache" give Documents/42/imagecache. The
// name may hold several levels, as "SkinPath/AllUser" does, and the call creates them.
QString RVFileManagerHelper::userDirectory(int uid, const QString& name) {
    return pathForDocumentsDirectoryWithPath(uidText(uid) + QLatin1Char('/') + name, true);
}

// The fallback keeps a joined path from ending in a bare slash and so naming the folder itself.
// Every name that reduces to nothing becomes the same "file", so such names share one path within
// a folder.
QString RVFileManagerHelper::safeName(const QString& filename) {
    const QString safe = Paths::safeFileName(filename);
    return safe.isEmpty() ? QStringLiteral("file") : safe;
}

QString RVFileManagerHelper::documentsDirectoryWithUid(int uid) {
    return pathForDocumentsDirectoryWithPath(uidText(uid), true);
}

QString RVFileManagerHelper::tmpDirectoryPathOfCurrentUser() {
    return tmpDirectoryPathWithUid(currentUid());
}
// Rooted in the temporary folder, not in Documents, which is why userDirectory() is not used: uid
// 42 gets tmp/42/tempCache.
QString RVFileManagerHelper::tmpDirectoryPathWithUid(int uid) {
    return pathForTemporaryDirectoryWithPath(uidText(uid) + QStringLiteral("/tempCache"), true);
}

QString RVFileManagerHelper::imageDirectoryPathOfCurrentUser() {
    return imageDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::imageDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("imagecache"));
}
// The folder is created but the file is not: the returned path may name a picture that does not
// exist yet.
QString RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(const QString& filename) {
    return imageDirectoryPathOfCurrentUser() + QLatin1Char('/') + safeName(filename);
}

QString RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser() {
    return thumbnailDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::thumbnailDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("imagecache_Small"));
}

QString RVFileManagerHelper::emojiCollectionDirectoryPathOfCurrentUser() {
    return emojiCollectionDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::emojiCollectionDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("collectImage"));
}

QString RVFileManagerHelper::videoDirectoryPathOfCurrentUser() {
    return videoDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::videoDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("VideoRecorder"));
}

QString RVFileManagerHelper::voiceDirectoryPathOfCurrentUser() {
    return voiceDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::voiceDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("VoiceRecord"));
}

QString RVFileManagerHelper::fileDirectoryPathOfCurrentUser() {
    return fileDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::fileDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("downLoadFiles"));
}

QString RVFileManagerHelper::memoDirectoryPathOfCurrentUser() {
    return memoDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::memoDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("downloadMemo"));
}

QString RVFileManagerHelper::codeImageDirectoryPathOfCurrentUser() {
    return codeImageDirectoryPathWithUid(currentUid());
}
QString RVFileManagerHelper::codeImageDirectoryPathWithUid(int uid) {
    return userDirectory(uid, QStringLiteral("codeImage"));
}

QString RVFileManagerHelper::archieveDataDirectoryPathOfCurrentUser() {
    return userDirectory(currentUid(), QStringLiteral("ArchieveData"));
}

QString RVFileManagerHelper::headImagesDirectoryPathOfCurrentUser() {
    return headImagesDirectoryPathWithUid(currentUid());
}
// Here the uid comes last, as in Documents/HeadImages/42. Removing Documents/42 therefore leaves
// these pictures in place.
QString RVFileManagerHelper::headImagesDirectoryPathWithUid(int uid) {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("HeadImages/") + uidText(uid), true);
}

// Has no uid in its path, so all accounts on this machine share the folder.
QString RVFileManagerHelper::logRecordsDirectoryPath() {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("LogRecords"), true);
}

QString RVFileManagerHelper::sysSkinDirectoryPath() {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("sysSkinCache"), true);
}
QString RVFileManagerHelper::sysSkinDirectoryPathWithFilename(const QString& filename) {
    return sysSkinDirectoryPath() + QLatin1Char('/') + safeName(filename);
}

// Returns the path of a file, not of a folder. It applies to all chats of the signed-in user, and
// other accounts have their own copy.
QString RVFileManagerHelper::chatSkinDirectoryPathForAllUsers() {
    return userDirectory(currentUid(), QStringLiteral("SkinPath/AllUser")) + QStringLiteral("/skin.png");
}
QString RVFileManagerHelper::chatSkinDirectoryPathWithId(int chatId, int chatType) {
    // Type 2 goes to "Discuss" and any other value to "Person". The extra level keeps equal ids
    // apart: chat 15 of type 2 uses SkinPath/Discuss/15/skin.png, chat 15 of type 1 uses
    // SkinPath/Person/15/skin.png.
    const QString kind =
        chatType == 2 ? QStringLiteral("SkinPath/Discuss") : QStringLiteral("SkinPath/Person");
    return userDirectory(currentUid(), kind + QLatin1Char('/') + QString::number(chatId)) +
           QStringLiteral("/skin.png");
}

// The three launch pictures share one folder under fixed names and carry no uid, so they can be
// found before anyone has signed in. A new picture has to replace the old one under the same name.
QString RVFileManagerHelper::pathForLaunchFestivalImageCache() {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("LaunchAdCache"), true) +
           QStringLiteral("/festivalImage.jpg");
}
QString RVFileManagerHelper::pathForLaunchLaunchAdImageCache() {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("LaunchAdCache"), true) +
           QStringLiteral("/adImage.jpg");
}
QString RVFileManagerHelper::pathForLaunchLaunchDefaultImageCache() {
    return pathForDocumentsDirectoryWithPath(QStringLiteral("LaunchAdCache"), true) +
           QStringLiteral("/defaultImage.jpg");
}

// The user's folder is created on the way, so a database file can be made at this path for a new
// account.
QString RVFileManagerHelper::localDBPathOfCurrentUser() {
    return documentsDirectoryWithUid(currentUid()) + QStringLiteral("/ALL_DB.db");
}
// Sits directly in Documents, outside the uid folders, and is the same for every account. Nothing
// is created here.
QString RVFileManagerHelper::publicDataDBPath() {
    return pathForDocumentsDirectory() + QStringLiteral("/ALL_PUBLIC.db");
}
// Uses the overload without a create flag, as the next getter does, so that asking for an old
// folder does not bring it back.
QString RVFileManagerHelper::deprecatedFilesPathWithUid(int uid) {
    return pathForDocumentsDirectoryWithPath(uidText(uid) + QStringLiteral("/download"));
}
QString RVFileManagerHelper::deprecatedGifsPathWithUid(int uid) {
    return pathForDocumentsDirectoryWithPath(uidText(uid) + QStringLiteral("/gifCache"));
}

QString RVFileManagerHelper::filePathOfCurrentUserWithFileurl(const QString& fileurl,
                                                              const QString& filename) {
    // The folder per URL keeps equal names apart: two URLs that both deliver "report.pdf" get two
    // folders, while asking again for the same URL and name gives the same path.
    const QString folder = fileDirectoryPathOfCurrentUser() + QLatin1Char('/') + Hash(fileurl);
    if (!QFileInfo::exists(folder)) {
        Paths::ensureDir(folder);
    }
    return folder + QLatin1Char('/') + safeName(filename);
}

QImage RVFileManagerHelper::readFileAtPathAsImage(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    QImageReader reader(path);
    // Applies the orientation stored in the picture; without it, photos taken with a turned camera
    // would come out sideways. A file that cannot be read or decoded gives a null image.
    reader.setAutoTransform(true);
    return reader.read();
}

QImage RVFileManagerHelper::readFileOfCurrentUserAsImageWithFilename(const QString& filename) {
    // Calls Paths directly instead of safeName(): with its fallback, an empty name would look up
    // an unrelated picture called "file".
    const QString name = Paths::safeFileName(filename);
    if (name.isEmpty()) {
        return {};
    }
    // Built without creating anything, since a lookup should leave no empty folders behind. The
    // three names below must stay equal to those in the image, thumbnail and emoji collection
    // getters.
    const QString userFolder = pathForDocumentsDirectoryWithPath(uidText(currentUid()));
    for (const auto& folder :
         {QStringLiteral("imagecache"), QStringLiteral("imagecache_Small"), QStringLiteral("collectImage")}) {
        QImage image =
            readFileAtPathAsImage(userFolder + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        // A file that exists but cannot be decoded counts as not found, so the next folder is
        // still tried.
        if (!image.isNull()) {
            return image;
        }
    }
    return {};
}
