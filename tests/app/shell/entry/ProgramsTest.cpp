// The two programs started as a user starts them.
#include "DamagedStore.h"
#include "NoLockDisk.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::waitFor;

// Port 0 leaves the choice of a free port to the system, so the address is known only from what
// the server prints. The test reads it from the first line of standard output and then sends a
// real request to it. Any other text printed ahead of the address would break whoever reads it
// this way.
TEST(Programs, ServerPrintsItsAddressFirstAndAnswersPing) {
    QProcess server;
    server.start(LANXU_SERVER_BINARY, {"--port", "0", "--seed", "empty"});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return server.canReadLine(); }));
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("listening http://127.0.0.1:")) << qPrintable(line);

    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(line.mid(10) + "/control/ping")));
    ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(QJsonDocument::fromJson(reply->readAll()).object().value("pong").toBool());
    reply->deleteLater();
    server.kill();
    server.waitForFinished();
}

TEST(Programs, ServerRefusesABadSeed) {
    QProcess server;
    server.start(LANXU_SERVER_BINARY, {"--seed", "nonsense"});
    // A server that accepted the seed would keep running; the wait would then time out, return
    // false and fail the test here.
    ASSERT_TRUE(server.waitForFinished(testing_support::kPatienceMs));
    // Status 2 stands for refused arguments, while the tests below expect 1 for a data folder that
    // cannot be used.
    EXPECT_EQ(server.exitCode(), 2);
    EXPECT_TRUE(server.readAllStandardError().contains("unknown seed"));
}

// lanxu-server on a data folder damaged in a few pages, found at the start or by a request later:
// it says so, tells to move the folder aside, and ends with status 1.
TEST(Programs, ServerOnDamagedDataSaysSoAndEnds) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at the start" : "met by a request");
        QTemporaryDir folder;
        testing_support::storeMessages(folder.path(), 10001, 90001, 400);
        const QString path = folder.filePath("server.sqlite");
        // The size is read when the lambda is called, so damage done later is measured on the file
        // as it is then. Starting halfway spares the beginning of the file: with 400000 bytes, the
        // offset is 200000.
        const auto damage = [&path] { testing_support::damageFile(path, QFileInfo(path).size() / 2, 8192); };
        if (atStart) {
            damage();
        }
        QProcess server;
        server.start(LANXU_SERVER_BINARY, {"--data", folder.path()});
        ASSERT_TRUE(server.waitForStarted());
        // Declared outside the block below because get() only starts the request; the manager must
        // live on while the wait for the server's end handles events. It also owns the reply,
        // which nobody reads.
        QNetworkAccessManager network;
        if (!atStart) {
            // The address line shows that the server got through its start on an intact file, so
            // the damage that follows can only be met later.
            ASSERT_TRUE(waitFor([&] { return server.canReadLine(); }));
            const QString line = QString::fromUtf8(server.readLine()).trimmed();
            ASSERT_TRUE(line.startsWith("listening http://127.0.0.1:")) << qPrintable(line);
            damage();
            // Every stored message of the user, read as the control API pages them.
            network.get(QNetworkRequest(QUrl(line.mid(10) + "/control/messages?uid=10001&limit=1000")));
        }
        // Polls the state instead of calling waitForFinished(), which would block this thread
        // without running the event loop that the request above depends on.
        ASSERT_TRUE(waitFor([&] { return server.state() == QProcess::NotRunning; }));
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 1);
        const QString said = QString::fromUtf8(server.readAllStandardError());
        EXPECT_TRUE(said.contains("damaged")) << qPrintable(said);
        EXPECT_TRUE(said.contains("move the data folder aside")) << qPrintable(said);
    }
}

// lanxu-server on a folder whose file system takes no locks cannot tell whether another server
// holds it: it says so (not that the folder is in use), ends with status 1, and leaves the folder
// as it found it, a new one or one with data.
TEST(Programs, ServerOnAFolderWithoutLocksSaysTheTrueReasonAndEnds) {
    testing_support::NoLockDisk disk(testing_support::NoLockDisk::Refuses::EveryLock);
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    // The store is built in an ordinary folder, since the database needs the locks that the other
    // disk refuses. Its bytes are then copied over and kept for the comparison at the end.
    QTemporaryDir kept;
    testing_support::storeMessages(kept.path(), 10001, 90001, 10);
    const QByteArray data = testing_support::readFile(kept.filePath("server.sqlite"));
    const QString withData = disk.path() + "/with-data";
    testing_support::writeFile(withData + "/server.sqlite", data);
    for (const QString& folder : {disk.path() + "/new", withData}) {
        SCOPED_TRACE(folder.toStdString());
        QProcess server;
        server.start(LANXU_SERVER_BINARY, {"--data", folder});
        ASSERT_TRUE(server.waitForFinished(testing_support::kPatienceMs));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 1);
        const QString said = QString::fromUtf8(server.readAllStandardError());
        EXPECT_TRUE(said.contains("takes no locks") && said.contains("No locks available"))
            << qPrintable(said);
        EXPECT_FALSE(said.contains("another server holds")) << qPrintable(said);
        // No address may be printed, or a caller waiting for that line would take the server to be
        // running.
        EXPECT_TRUE(server.readAllStandardOutput().isEmpty());
        // Hidden entries are listed too, so that any helper file left beside the database shows
        // up. For a folder that does not exist the list is empty.
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (folder == withData) {
            EXPECT_EQ(left, QStringList{"server.sqlite"});
            EXPECT_EQ(testing_support::readFile(folder + "/server.sqlite"), data);
        } else {
            // A folder that was not there before must not be there afterwards, not even an empty
            // one.
            EXPECT_FALSE(QFileInfo::exists(folder)) << qPrintable(left.join(' '));
        }
    }
}

TEST(Programs, ClientExplainsItsOptionsOnHelpAndRefusesAnUnknownOne) {
    struct Case {
        QStringList arguments;
        int exitCode;
        bool explains; // every option named with what it does, on standard output
    };
    const Case cases[] = {{{"--help"}, 0, true}, {{"-h"}, 0, true}, {{"--bogus"}, 2, false}};
    for (const Case& c : cases) {
        QProcess client;
        client.start(LANXU_CLIENT_BINARY, c.arguments);
        ASSERT_TRUE(client.waitForFinished(testing_support::kPatienceMs))
            << qPrintable(c.arguments.join(' '));
        EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(client.exitCode(), c.exitCode) << qPrintable(c.arguments.join(' '));
        const QString out = QString::fromUtf8(client.readAllStandardOutput());
        const QString err = QString::fromUtf8(client.readAllStandardError());
        if (c.explains) {
            for (const char* option :
                 {"--server URL", "--home DIR", "--device x|8", "--devices real|synthetic", "--offscreen",
                  "--screenshot FILE", "--first-frame", "-h, --help"}) {
                // The line break and two spaces require each option to begin a line of its own; a
                // mention inside another option's description does not count.
                EXPECT_TRUE(out.contains("\n  " + QString::fromLatin1(option))) << option;
            }
        } else {
            EXPECT_TRUE(out.isEmpty());
            EXPECT_TRUE(err.contains("usage: lanxu")) << qPrintable(err);
        }
    }
}

TEST(Programs, ClientOffscreenKeepsAPictureOfItsWindow) {
    QTemporaryDir home;
    const QString shot = home.path() + "/window.png";
    QProcess client;
    client.start(LANXU_CLIENT_BINARY, {"--offscreen", "--home", home.path(), "--screenshot", shot});
    ASSERT_TRUE(client.waitForStarted());
    // size() is 0 for a missing file as well, so one condition waits for the picture to exist and
    // to have content. A fresh QFileInfo is made on each poll because the class caches what it has
    // read.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(shot).size() > 0; }));
    // The client goes on running after it has saved the picture, so it is ended before the file is
    // loaded.
    client.kill();
    client.waitForFinished();
    const QImage image(shot);
    // The size is compared in logical units, pixels divided by the image's own ratio. A picture
    // that could not be read has size 0 by 0 and fails here too.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(375, 812));
}
