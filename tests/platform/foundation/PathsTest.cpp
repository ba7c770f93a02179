/*
 * Checks that the home folders exist once asked for and are closed to other users, and that a name
 * taken from a URL or path is cut down to one plain file name.
 */
#include "Paths.h"
#include "TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using testing_support::TempHome;

TEST(Paths, HomeFoldersAreCreatedOwnerOnly) {
    // Has to come before the first Paths call, since the folders are expected under its path.
    TempHome home;
    for (const QString& dir : {Paths::documents(), Paths::tmp(), Paths::caches(), Paths::preferences()}) {
        QFileInfo info(dir);
        ASSERT_TRUE(info.isDir()) << qPrintable(dir);
        EXPECT_TRUE(dir.startsWith(home.path()));
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0)
            << qPrintable(dir);
    }
    const QString nested = Paths::ensureDir(Paths::documents() + "/a/b");
    // The folder made on the way to b is checked too: ensureDir must not leave a parent readable
    // by others.
    EXPECT_EQ(QFileInfo(Paths::documents() + "/a").permissions() & QFile::ReadOther, 0);
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST(Paths, SafeFileNameKeepsOnlyAUsableLastComponent) {
    struct Row {
        QString input;
        QString expected;
    };
    // Both kinds of slash end a component. A last component that is empty, "." or ".." gives an
    // empty name and not the one before it, so "a/.." yields "" and not "a".
    const Row rows[] = {
        {"photo.jpg", "photo.jpg"},
        {"https://host/a/b/voice.amr", "voice.amr"},
        {"../../etc/passwd", "passwd"},
        {"..", ""},
        {"a/..", ""},
        {".", ""},
        {"", ""},
        {"dir/", ""},
        {"C:\\x\\evil.exe", "evil.exe"},
        {QStringLiteral("报告 2026.pdf"), QStringLiteral("报告 2026.pdf")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Paths::safeFileName(row.input), row.expected) << qPrintable(row.input);
    }
}
