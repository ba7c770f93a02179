/*
 * Checks that preferences keep their values and types in a JSON file, and that the file is written
 * when something changes and not otherwise. Most tests set values through one UserDefaults and
 * read them through a second one on the same path, because the first would answer from what it
 * holds in memory. Registered defaults sit beneath the stored values and are kept apart from them.
 * A write that fails stays pending until synchronize succeeds.
 */
#include "UserDefaults.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using testing_support::TempHome;

TEST(UserDefaults, ValuesSurviveARestartWithTheirTypes) {
    TempHome home;
    const QString path = home.path() + "/prefs.json";
    // This is 2^53 + 1. A round trip through a double would give 9007199254740992, so the
    // comparison after reopening catches any loss in the file.
    const qint64 bigVersion = 9'007'199'254'740'993; // not representable as a double
    {
        UserDefaults defaults(path);
        defaults.setBool("RVUserDefaultsFlag", true);
        defaults.setInteger("RVUserDefaultsVersion", bigVersion);
        defaults.setDouble("RVUserDefaultsRatio", 0.25);
        defaults.setString("RVUserDefaultsName", QStringLiteral("张三"));
        defaults.setObject("RVUserDefaultsNested",
                           QVariantMap{{"list", QVariantList{1, "two", QVariantMap{{"three", 3}}}}});
    }
    UserDefaults reopened(path);
    EXPECT_TRUE(reopened.boolForKey("RVUserDefaultsFlag"));
    EXPECT_EQ(reopened.integerForKey("RVUserDefaultsVersion"), bigVersion);
    EXPECT_DOUBLE_EQ(reopened.doubleForKey("RVUserDefaultsRatio"), 0.25);
    EXPECT_EQ(reopened.stringForKey("RVUserDefaultsName"), QStringLiteral("张三"));
    const auto list = reopened.dictionaryForKey("RVUserDefaultsNested").value("list").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(1).toString(), "two");
    EXPECT_EQ(list.at(2).toMap().value("three").toInt(), 3);
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(UserDefaults, RemovalByPrefixLeavesOtherKeys) {
    // Set up before standard() is first used, so that the shared object works on the temporary
    // home and not on the user's own preferences.
    TempHome home;
    auto& defaults = UserDefaults::standard();
    defaults.setString("RVUserDefaultsToken", "a");
    defaults.setString("RVUserDefaultsSyncVersion_10001", "b");
    defaults.setString("agreedPrivacy", "c");
    defaults.setString("XRVUserDefaults", "d");
    // Two keys start with the prefix. "XRVUserDefaults" only contains it further in and has to
    // stay.
    EXPECT_EQ(defaults.removeKeysWithPrefix("RVUserDefaults"), 2);
    // Drops the shared object, so the next standard() has to load the file and shows what was
    // really stored.
    UserDefaults::resetStandard();
    auto& reopened = UserDefaults::standard();
    QStringList keys = reopened.allKeys();
    keys.sort();
    // The sort goes by character code, which puts the capital X before the small a.
    EXPECT_EQ(keys, QStringList({"XRVUserDefaults", "agreedPrivacy"}));
    reopened.removeObjectForKey("agreedPrivacy");
    reopened.setInteger("RVUserDefaultsLaunches", 2);
    UserDefaults::resetStandard();
    keys = UserDefaults::standard().allKeys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"RVUserDefaultsLaunches", "XRVUserDefaults"}))
        << "what the file holds after both";
}

TEST(UserDefaults, RegistrationDomainAnswersUntilAValueIsStored) {
    TempHome home;
    UserDefaults defaults(home.path() + "/prefs.json");
    defaults.registerDefaults({{"volume", 3}});
    EXPECT_EQ(defaults.integerForKey("volume"), 3);
    defaults.setInteger("volume", 5);
    EXPECT_EQ(defaults.integerForKey("volume"), 5);
    defaults.removeObjectForKey("volume");
    // Removing the stored 5 uncovers the registered 3 again; it doesn't leave the key without an
    // answer.
    EXPECT_EQ(defaults.integerForKey("volume"), 3);
    // A key that is only registered isn't listed among the stored keys, though
    // dictionaryRepresentation includes it.
    EXPECT_FALSE(defaults.allKeys().contains("volume"));
    EXPECT_EQ(defaults.dictionaryRepresentation().value("volume").toInt(), 3);
}

TEST(UserDefaults, ACorruptFileStartsEmptyAndIsReplacedOnWrite) {
    TempHome home;
    const QString path = home.path() + "/prefs.json";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
    file.close();
    UserDefaults defaults(path);
    EXPECT_TRUE(defaults.allKeys().isEmpty());
    defaults.setString("k", "v");
    // A fresh object reads the value with no call to synchronize, so the setter itself replaced
    // the broken file.
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "v");
}

TEST(UserDefaults, OnlyChangesAreWrittenAndAFailedWriteIsLeftForSynchronize) {
    TempHome home;
    const QString folder = home.path() + "/prefs";
    const QString path = folder + "/defaults.json";
    const auto writeFile = [](const QString& at, const QByteArray& text) {
        QFile file(at);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    const auto readFile = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    UserDefaults defaults(path);
    defaults.setString("k", "v");
    // Marked from outside: any write of ours would replace it.
    writeFile(path, R"({"marker":1})");
    // Setting an equal value and removing a missing key leave nothing to write, so synchronize
    // succeeds without touching the marker.
    defaults.setString("k", "v");
    defaults.removeObjectForKey("absent");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(readFile(), R"({"marker":1})");

    // A value of another type is a change.
    defaults.setInteger("k", 1);
    EXPECT_EQ(UserDefaults(path).integerForKey("k"), 1);

    // A file where the folder should be makes the write fail; synchronize writes it later.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeFile(folder, "in the way");
    defaults.setString("k", "w");
    // The new value is still unsaved here. Synchronize tries the write again and reports that it
    // failed, and the value stays in memory for the next try.
    EXPECT_FALSE(defaults.synchronize());
    ASSERT_TRUE(QFile::remove(folder));
    // With the obstacle gone, the same call makes the folder anew and writes "w", though no setter
    // ran in between.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(path).stringForKey("k"), "w");
}
