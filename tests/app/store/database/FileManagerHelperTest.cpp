/*
 * Checks where the file manager places each kind of user file under the test's home folder, and
 * what it does when a folder cannot be made or a name comes from outside. Path functions create
 * the folder they name as a side effect and return the path even when that fails. Functions for
 * the current user take the uid from the login that the fixture sets up, 10001, and fall back to 0
 * once the user database is closed.
 */
#include "RVFileManagerHelper.h"
#include "StoreTestFixture.h"

#include "RVSignedInUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using FileManagerHelperTest = StoreTest;

TEST_F(FileManagerHelperTest, PerUserFoldersAreMadeWhereExpected) {
    const QString documents = m_home.path() + QStringLiteral("/Documents");
    struct Case {
        QString path;
        QString expected;
    };
    // The paths are computed while this array is built, so the folders must already exist when the
    // loop looks for them. A negative uid is used as it stands.
    const Case cases[] = {
        {RVFileManagerHelper::thumbnailDirectoryPathWithUid(1024), documents + "/1024/imagecache_Small"},
        {RVFileManagerHelper::headImagesDirectoryPathWithUid(7), documents + "/HeadImages/7"},
        {RVFileManagerHelper::voiceDirectoryPathOfCurrentUser(), documents + "/10001/VoiceRecord"},
        {RVFileManagerHelper::tmpDirectoryPathWithUid(-3), m_home.path() + "/tmp/-3/tempCache"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(test.path, test.expected);
        EXPECT_TRUE(QFileInfo(test.path).isDir()) << test.path.toStdString();
    }
    EXPECT_TRUE(RVFileManagerHelper::localDBPathOfCurrentUser().endsWith("/10001/ALL_DB.db"));
}

TEST_F(FileManagerHelperTest, BeforeLoginPathsFallUnderZero) {
    RVDatabaseManager::closeUserTableDatabase();
    EXPECT_EQ(RVFileManagerHelper::imageDirectoryPathOfCurrentUser(),
              m_home.path() + "/Documents/0/imagecache");
}

TEST_F(FileManagerHelperTest, AFileStandingWhereAFolderShouldBeIsNotAnError) {
    const QString blocked = m_home.path() + QStringLiteral("/Documents/10001");
    // QFile::open does not create parent folders, so Documents must exist before the blocking file
    // can be written.
    QDir().mkpath(m_home.path() + QStringLiteral("/Documents"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path is still returned in full; that the folder is absent shows only on disk, as the
    // next check confirms.
    EXPECT_EQ(RVFileManagerHelper::videoDirectoryPathOfCurrentUser(), blocked + "/VideoRecorder");
    EXPECT_FALSE(QFileInfo(blocked + "/VideoRecorder").isDir());
}

TEST_F(FileManagerHelperTest, DownloadsShareAFolderPerUrlAndKeepOutsideNamesInside) {
    const QString a1 = RVFileManagerHelper::filePathOfCurrentUserWithFileurl("http://f/1", "a.pdf");
    const QString a2 = RVFileManagerHelper::filePathOfCurrentUserWithFileurl("http://f/1", "b.pdf");
    const QString b1 = RVFileManagerHelper::filePathOfCurrentUserWithFileurl("http://f/2", "a.pdf");
    EXPECT_EQ(QFileInfo(a1).path(), QFileInfo(a2).path());
    EXPECT_NE(QFileInfo(a1).path(), QFileInfo(b1).path());
    EXPECT_TRUE(QFileInfo(QFileInfo(a1).path()).isDir());
    EXPECT_EQ(QFileInfo(QFileInfo(a1).path()).fileName().size(), 32);

    for (const QString& hostile : {QStringLiteral("../../../escape.sh"), QStringLiteral("/etc/passwd"),
                                   QStringLiteral(".."), QStringLiteral("")}) {
        const QString path = RVFileManagerHelper::filePathOfCurrentUserWithFileurl("http://f/1", hostile);
        EXPECT_EQ(QFileInfo(path).path(), QFileInfo(a1).path()) << hostile.toStdString();
        EXPECT_FALSE(QFileInfo(path).fileName().contains('/'));
        // Needed besides the folder check: for "<folder>/.." QFileInfo::path() still answers
        // "<folder>", so that comparison alone would let ".." through.
        EXPECT_NE(QFileInfo(path).fileName(), "..");
    }
    EXPECT_EQ(QFileInfo(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("../x.png")).path(),
              RVFileManagerHelper::imageDirectoryPathOfCurrentUser());
}

TEST_F(FileManagerHelperTest, PicturesAreFoundInThumbnailsWhenOnlyThereAndEmptyPathsReadNothing) {
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saved to the thumbnails alone, so the read below succeeds only by looking there too. The
    // uneven 4 x 3 size identifies the picture.
    ASSERT_TRUE(picture.save(RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser() + "/t.png"));
    EXPECT_EQ(RVFileManagerHelper::readFileOfCurrentUserAsImageWithFilename("t.png").size(), QSize(4, 3));
    EXPECT_TRUE(RVFileManagerHelper::readFileOfCurrentUserAsImageWithFilename("missing.png").isNull());
    EXPECT_TRUE(RVFileManagerHelper::readFileAtPathAsImage({}).isNull());
    EXPECT_FALSE(RVFileManagerHelper::existsItemAtPath({}));
    EXPECT_TRUE(RVFileManagerHelper::existsItemAtPath(m_home.path()));
}
