/*
 * Drives multipart uploads through a running server and checks both the answer and what is left on
 * disk. The helpers partHead and form build the body, upload sends it on a raw connection with a
 * session cookie, and storedFiles lists the data folder so that a test can compare it before and
 * after a refusal. The fixture signs in user 10001 and takes the first such list before each test.
 * The large uploads send their bytes in pieces instead of building the body, and the last test
 * starts a server on a folder that already holds a leftover.
 */
#include "UploadReceiver.h"
#include "Clock.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "UploadAllowance.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// The header names the boundary as it stands here; in the body each delimiter is this text with
// two more dashes in front, and the closing one has two behind it as well.
const QByteArray kBoundary = "----lanxuTestBoundary7MA4YWxk";

struct FilePart {
    QByteArray fileName; // empty for a plain field
    QByteArray data;
};

// Builds a part's headers up to and including the blank line. The file name goes in raw, without
// escaping, which is how the tests get control characters and line breaks into it.
QByteArray partHead(const FilePart& part) {
    QByteArray head = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                      (part.fileName.isEmpty() ? QByteArray("uid") : QByteArray("file")) + "\"";
    if (!part.fileName.isEmpty()) {
        head += "; filename=\"" + part.fileName + "\"\r\nContent-Type: application/octet-stream";
    }
    return head + "\r\n\r\n";
}

// With closed false the body stops after the last part, without the closing delimiter, while its
// length still matches what is sent.
QByteArray form(const QList<FilePart>& parts, bool closed = true) {
    QByteArray body;
    for (const auto& part : parts) {
        body += partHead(part) + part.data + "\r\n";
    }
    return closed ? body + "--" + kBoundary + "--\r\n" : body;
}

// Peak resident memory since the last reset, in kB.
qint64 peakResidentKb() {
    // A process reads its own figures here, and server and test client both live in this process.
    // The result is -1 if the file or the line is not there, which the caller's check for a value
    // above 0 catches.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // The label with its colon is 6 characters long; a line such as "VmHWM:   12345 kB"
            // gives 12345.
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

class Upload : public ::testing::Test {
protected:
    void SetUp() override {
        session = harness.issueSession(10001);
        // Taken after the session is issued, so whatever the server has stored by then is not
        // mistaken for an upload.
        before = storedFiles();
    }

    // The length is passed in apart from any body, so a test can announce a size and then send the
    // bytes in pieces, or stop short of it.
    static QList<QPair<QByteArray, QByteArray>> headers(qint64 length, const QByteArray& cookieSession) {
        QList<QPair<QByteArray, QByteArray>> list{
            {"Host", "127.0.0.1"},
            {"Content-Type", "multipart/form-data; boundary=" + kBoundary},
            {"Content-Length", QByteArray::number(length)}};
        // An empty session sends no Cookie header at all. Otherwise session_id comes second, after
        // lang, so the server has to pick it out of several cookies.
        if (!cookieSession.isEmpty()) {
            list.append({"Cookie", "lang=zh; session_id=" + cookieSession});
        }
        return list;
    }
    static QByteArray head(qint64 length, const QByteArray& cookieSession) {
        return RawHttpClient::request("POST", "/upload", headers(length, cookieSession));
    }
    RawHttpClient::Response upload(const QByteArray& body, const QByteArray& cookieSession) {
        RawHttpClient client(harness.server().port());
        client.send(head(body.size(), cookieSession) + body);
        const auto response = client.response();
        EXPECT_TRUE(response.has_value());
        // No answer has already failed the test above; the default response lets the caller's
        // checks go on without reading an empty optional.
        return response.value_or(RawHttpClient::Response{});
    }
    RawHttpClient::Response upload(const QByteArray& body) { return upload(body, session.toUtf8()); }
    QByteArray download(const QString& url) {
        // Keeps the path of the address, still percent-encoded, and asks the harness's own server
        // for it.
        return harness.http("GET", QUrl(url).path(QUrl::FullyEncoded)).body;
    }
    // Every file under the data folder, hidden ones included.
    std::string storedFiles() {
        QStringList files;
        QDirIterator it(harness.server().context().filesDir,
                        QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files << it.next();
        }
        files.sort();
        return files.join(QLatin1Char('\n')).toStdString();
    }

    // Declared before harness, so it is set up before the server starts and goes away after it.
    TempHome home;
    ServerHarness harness;
    QString session;
    std::string before;
};

} // namespace

TEST_F(Upload, OnlyASignedInSessionMayUpload) {
    const QByteArray body = form({{"a.txt", "hello"}});
    // The session is issued first and ended by the kick, so the token is one the server knew,
    // unlike the made-up one in the loop.
    const QString kicked = harness.issueSession(10002);
    harness.post(QStringLiteral("kick"), {{QStringLiteral("uid"), 10002}});
    for (const QByteArray& cookie : {QByteArray(), QByteArray("0123456789abcdef"), kicked.toUtf8()}) {
        const auto response = upload(body, cookie);
        EXPECT_EQ(response.status, 401) << cookie.constData();
        EXPECT_EQ(response.json().value("code").toInt(), 104) << cookie.constData();
    }
    EXPECT_EQ(storedFiles(), before);
    // The same body with the fixture's session is accepted, so the refusals above came from the
    // session and not from the form.
    EXPECT_EQ(upload(body).json().value("code").toInt(), 100);
}

TEST_F(Upload, TheApiFileHostStoresOnlyForASignedInSessionOfTheNamedUser) {
    const QString kicked = harness.issueSession(10002);
    harness.post(QStringLiteral("kick"), {{QStringLiteral("uid"), 10002}});
    // Writes the given fields first and the file last, so uid and session_token reach the server
    // before the file's bytes.
    const auto post = [&](const QList<QPair<QByteArray, QByteArray>>& fields) {
        QByteArray body;
        for (const auto& [name, value] : fields) {
            body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                    value + "\r\n";
        }
        body += "--" + kBoundary +
                "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"a.png\"\r\n"
                "Content-Type: text/plain\r\n\r\npng bytes\r\n--" +
                kBoundary + "--\r\n";
        return harness.http("POST", "/api?c=file&m=upFile&dataType=json", body,
                            {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    };
    const QList<QList<QPair<QByteArray, QByteArray>>> refused = {
        {},                                                        // a form from any web page
        {{"uid", "10001"}},                                        // no session
        {{"uid", "10001"}, {"session_token", "0123456789abcdef"}}, // an unknown one
        {{"uid", "10002"}, {"session_token", session.toUtf8()}},   // another user's name
        {{"uid", "10002"}, {"session_token", kicked.toUtf8()}},    // an ended one
    };
    for (const auto& fields : refused) {
        // This host takes the session from the form's fields; no cookie is sent here.
        const auto result = post(fields);
        EXPECT_EQ(result.status, 401) << result.body.constData();
        EXPECT_FALSE(result.json().contains("img_path"));
    }
    EXPECT_EQ(storedFiles(), before);

    const auto stored = post({{"uid", "10001"}, {"session_token", session.toUtf8()}});
    EXPECT_EQ(stored.status, 200);
    const QString path = stored.json().value("img_path").toString();
    ASSERT_TRUE(path.startsWith("files/")) << stored.body.constData();
    // The path in img_path is relative, so it is joined to the server's base address to fetch the
    // file.
    EXPECT_EQ(download(harness.baseUrl().toString() + "/" + path), "png bytes");
}

TEST_F(Upload, AFormThatFailsAnywhereLeavesNoFileBehind) {
    QList<FilePart> tooMany;
    // The bound is inclusive, which makes kMaxFiles + 1 parts, one more than allowed.
    for (int i = 0; i <= UploadReceiver::kMaxFiles; ++i) {
        tooMany.append({"f" + QByteArray::number(i) + ".txt", "data"});
    }
    // A whole file of 256 KiB comes ahead of the faulty part in most cases, so a failure later in
    // the form also has an earlier file to clear away.
    const QByteArray big(256 * 1024, 'b');
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"a control character in the second name", form({{"good.jpg", big}, {"bad\x01name.jpg", "x"}})},
        {"a line break in a name", form({{"good.jpg", big}, {"two\r\nlines.jpg", "x"}})},
        {"more files than allowed", form(tooMany)},
        {"a field past its limit",
         form({{"good.jpg", big}, {{}, QByteArray(UploadReceiver::kMaxFieldBytes + 1, '1')}})},
        {"a form that never closes", form({{"good.jpg", big}, {"second.jpg", big}}, false)},
        {"parts without delimiters", "garbage that is no form at all"},
    };
    for (const auto& c : cases) {
        const auto response = upload(c.body);
        EXPECT_EQ(response.status, 400) << c.name;
        EXPECT_EQ(response.json().value("code").toInt(), 104) << c.name;
        // Compared after each case, so a file left behind is reported under the name of the form
        // that left it.
        EXPECT_EQ(storedFiles(), before) << c.name;
    }
}

TEST_F(Upload, APeerThatLeavesHalfWayLeavesNoFileBehind) {
    const QByteArray body =
        form({{"first.bin", QByteArray(300 * 1024, 'a')}, {"second.bin", QByteArray(300 * 1024, 'b')}});
    RawHttpClient client(harness.server().port());
    // The header promises the full length but the last 1000 bytes are held back: the first file is
    // complete, the second has lost its end, and the server is still waiting.
    client.send(head(body.size(), session.toUtf8()) + body.left(body.size() - 1000));
    processEvents();
    // Drops the connection at once, without a close that first sends what is pending; the events
    // handled just before give the bytes a chance to go out.
    client.socket().abort();
    // The server learns of the lost connection a little later, so the clean-up is waited for.
    EXPECT_TRUE(waitFor([&] { return storedFiles() == before; }));
}

TEST_F(Upload, EachUserKeepsWithinItsQuotaAndWhatIsRefusedLeavesNoFile) {
    UploadAllowance& allowance = harness.server().context().uploads;
    // 100 KiB of storage against pieces of 40 KiB. The rate of 100 a minute is far above what this
    // test sends, so a refusal here is about the quota.
    allowance.setLimits({.storedBytes = 100 * 1024, .uploadsPerMinute = 100});
    const QByteArray piece(40 * 1024, 'q');
    ASSERT_EQ(upload(form({{"one.bin", piece}})).json().value("code").toInt(), 100);
    // A failed upload gives its share back.
    EXPECT_EQ(upload(form({{"bad\x01name.bin", piece}})).status, 400);
    // Two kept pieces make 80 KiB. Had the failed upload still been counted, this one would come
    // to 120 KiB and be refused.
    ASSERT_EQ(upload(form({{"two.bin", piece}})).json().value("code").toInt(), 100);
    const std::string kept = storedFiles();

    // A third piece would bring 80 KiB to 120 KiB, past the 100 KiB allowed.
    const auto refused = upload(form({{"three.bin", piece}}));
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.json().value("code").toInt(), 104);
    EXPECT_EQ(refused.json().value("msg").toString(),
              UploadAllowance::refusalText(UploadAllowance::Verdict::OverQuota));
    // Written out by hand because form names its plain fields uid, while this host also needs
    // session_token and a file field called filename.
    const QByteArray apiForm =
        "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n10001\r\n--" + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"session_token\"\r\n\r\n" + session.toUtf8() + "\r\n--" +
        kBoundary + "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"a.png\"\r\n\r\n" +
        piece + "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(harness
                  .http("POST", "/api?c=file&m=upFile&dataType=json", apiForm,
                        {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}})
                  .status,
              413)
        << "the API file host draws on the same quota";
    EXPECT_EQ(storedFiles(), kept);
    // The refused pieces are not counted, so the figure stays within the limit after both
    // refusals.
    EXPECT_LE(allowance.usedBytes(10001), allowance.limits().storedBytes);

    // Another user has a quota of its own.
    EXPECT_EQ(upload(form({{"theirs.bin", piece}}), harness.issueSession(10002).toUtf8())
                  .json()
                  .value("code")
                  .toInt(),
              100);
}

// A client that died before it heard the answer sends the same file again: it gets the address of
// the file kept the first time, and nothing more is kept or counted. Another name, other bytes or
// another user make another file, and so does a kept file that is gone.
TEST_F(Upload, TheSameFileSentAgainIsAnsweredWithTheFileKeptBefore) {
    const UploadAllowance& allowance = harness.server().context().uploads;
    const QByteArray bytes(40 * 1024, 'p');
    const auto urlOf = [](const RawHttpClient::Response& response) {
        EXPECT_EQ(response.json().value("code").toInt(), 100) << response.body.constData();
        return response.json().value("urls").toArray().at(0).toString();
    };
    const QString url = urlOf(upload(form({{"IMG_0003.JPG", bytes}})));
    const std::string kept = storedFiles();
    // Read after the first upload, as the base for the comparisons below.
    const qint64 used = allowance.usedBytes(10001);

    EXPECT_EQ(urlOf(upload(form({{"IMG_0003.JPG", bytes}}))), url);
    EXPECT_EQ(storedFiles(), kept);
    EXPECT_EQ(allowance.usedBytes(10001), used);
    EXPECT_EQ(download(url), bytes);

    const struct {
        const char* name;
        QByteArray sentName;
        QByteArray data;
        QString session;
    } others[] = {
        {"other bytes", "IMG_0003.JPG", QByteArray(40 * 1024, 'q'), session},
        {"another name", "IMG_0004.JPG", bytes, session},
        {"another user", "IMG_0003.JPG", bytes, harness.issueSession(10002)},
    };
    for (const auto& other : others) {
        // Each case changes one thing, the bytes, the name or the user, and must get an address of
        // its own.
        const QString otherUrl = urlOf(upload(form({{other.sentName, other.data}}), other.session.toUtf8()));
        EXPECT_NE(otherUrl, url) << other.name;
        EXPECT_EQ(download(otherUrl), other.data) << other.name;
    }
    // Two of the three cases were sent by user 10001 and add 40 KiB each; the third is counted for
    // 10002.
    EXPECT_EQ(allowance.usedBytes(10001), used + 2 * bytes.size());

    // The last part of the path, decoded, is the file's name in the files folder. Removing the
    // file there goes past the server, which is not told.
    const QString name = QUrl(url).path(QUrl::FullyDecoded).section(QLatin1Char('/'), -1);
    ASSERT_TRUE(QFile::remove(QDir(harness.server().context().filesDir).filePath(name)));
    // The earlier upload is still the same name, bytes and user, but its file is gone, so
    // answering with the old address would point at nothing.
    const QString keptAgain = urlOf(upload(form({{"IMG_0003.JPG", bytes}})));
    EXPECT_NE(keptAgain, url);
    EXPECT_EQ(download(keptAgain), bytes);
}

// A files folder that cannot be written (a read-only file system) is told as such, on both hosts,
// in the words a refused change uses.
TEST_F(Upload, AFolderThatCannotBeWrittenIsToldAsSuch) {
    // The disk cannot be set up on every machine; where it reports an error the test is skipped,
    // not failed.
    SmallDisk readOnly(1024 * 1024, true);
    if (!readOnly.error().isEmpty()) {
        GTEST_SKIP() << readOnly.error().toStdString();
    }
    const QString files = harness.server().context().filesDir;
    ASSERT_TRUE(QDir().rename(files, files + ".writable"));
    // The server keeps using the same path, which now leads to the read-only disk through a link.
    // The real folder waits under another name, so its files are untouched.
    ASSERT_TRUE(QFile::link(readOnly.path(), files));
    const std::string kCannotWrite = "数据无法写入，请检查数据文件夹的权限";

    const auto refused = upload(form({{"a.txt", "hello"}}));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.json().value("msg").toString().toStdString(), kCannotWrite);
    const QByteArray apiForm =
        "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"uid\"\r\n\r\n10001\r\n--" + kBoundary +
        "\r\nContent-Disposition: form-data; name=\"session_token\"\r\n\r\n" + session.toUtf8() + "\r\n--" +
        kBoundary +
        "\r\nContent-Disposition: form-data; name=\"filename\"; filename=\"a.png\"\r\n\r\n"
        "png bytes\r\n--" +
        kBoundary + "--\r\n";
    const auto refusedByApi = harness.http("POST", "/api?c=file&m=upFile&dataType=json", apiForm,
                                           {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}});
    EXPECT_EQ(refusedByApi.status, 500);
    EXPECT_EQ(refusedByApi.json().value("error").toString().toStdString(), kCannotWrite);

    // Removes the link itself, not what it points to, and so frees the name for the real folder.
    ASSERT_TRUE(QFile::remove(files));
    ASSERT_TRUE(QDir().rename(files + ".writable", files));
    // The same server, not restarted, stores files again once the folder can be written.
    EXPECT_EQ(upload(form({{"a.txt", "hello"}})).json().value("code").toInt(), 100);
}

TEST_F(Upload, EachUserUploadsAtABoundedRateAndWhoWaitsUploadsAgain) {
    // Set up before the first upload, so the uploads and the later step forward are measured on
    // the same clock.
    VirtualTimeScope time;
    // 1 MiB is far more than four files of five bytes need, so the refusal below comes from the
    // rate.
    harness.server().context().uploads.setLimits({.storedBytes = 1024 * 1024, .uploadsPerMinute = 3});
    const QByteArray body = form({{"a.txt", "hello"}});
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(upload(body).json().value("code").toInt(), 100) << i;
    }
    const std::string kept = storedFiles();
    const auto refused = upload(body);
    EXPECT_EQ(refused.status, 429);
    EXPECT_TRUE(refused.json().value("msg").toString().contains("频繁"));
    EXPECT_EQ(storedFiles(), kept);

    // Moves the clock past the minute without any real waiting.
    Clock::advance(60);
    EXPECT_EQ(upload(body).json().value("code").toInt(), 100);
}

TEST_F(Upload, LongAndOddNamesAreStoredUnderSafeShortNames) {
    // 200 characters of three bytes each in UTF-8, 604 bytes with the extension: a limit counted
    // in characters would let far too many bytes through.
    const QString longChinese = QString(200, QChar(0x957F)) + QStringLiteral(".jpg");
    QString longEmoji;
    for (int i = 0; i < 100; ++i) {
        // Each emoji is four bytes in UTF-8 and two QChars, so cutting at an arbitrary place can
        // split one in either form.
        longEmoji += QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    longEmoji += QStringLiteral(".mp4");
    const struct {
        const char* name;
        QString sent;
        QString ending;
    } cases[] = {
        {"long Chinese", longChinese, QStringLiteral(".jpg")},
        {"long emoji", longEmoji, QStringLiteral(".mp4")},
        {"a path", QStringLiteral("../../etc/passwd"), QStringLiteral("_passwd")},
        {"a very long extension", QStringLiteral("a.") + QString(300, QLatin1Char('x')),
         QStringLiteral("xxx")},
    };
    for (const auto& c : cases) {
        const QByteArray data = "content of " + QByteArray(c.name);
        const auto response = upload(form({{c.sent.toUtf8(), data}}));
        ASSERT_EQ(response.json().value("code").toInt(), 100) << c.name;
        const QString url = response.json().value("urls").toArray().first().toString();
        const QString stored = QUrl(url).fileName();
        // Measured in UTF-8 bytes, with 17 bytes allowed on top of the name's own limit.
        EXPECT_LE(stored.toUtf8().size(), 17 + UploadReceiver::kMaxNameBytes) << c.name;
        // The ending has to survive the shortening. For the path, what is kept ends in _passwd,
        // without the folders in front of it.
        EXPECT_TRUE(stored.endsWith(c.ending)) << c.name << ": " << stored.toStdString();
        EXPECT_FALSE(stored.contains(QChar::ReplacementCharacter)) << c.name;
        // Half of a surrogate pair cannot be written as UTF-8 and would not come back the same, so
        // this catches an emoji cut in two.
        EXPECT_EQ(QString::fromUtf8(stored.toUtf8()), stored) << c.name;
        // Looked up directly in the files folder, so a name that led elsewhere would not be found.
        EXPECT_TRUE(QFile::exists(QDir(harness.server().context().filesDir).filePath(stored))) << c.name;
        EXPECT_EQ(download(url), data) << c.name;
    }
}

TEST_F(Upload, AHundredMegabyteUploadDoesNotStallOtherClients) {
    constexpr qint64 kSize = 100LL * 1024 * 1024;
    const QByteArray prefix = partHead({"big.bin", {}});
    // The line break in front of the boundary belongs to the delimiter and not to the file, which
    // is why the stored size can be compared with kSize exactly.
    const QByteArray suffix = "\r\n--" + kBoundary + "--\r\n";
    RawHttpClient client(harness.server().port());
    // Announces the whole length at the start, though the body is never put together in memory.
    client.send(head(prefix.size() + kSize + suffix.size(), session.toUtf8()) + prefix);
    // Leaves the upload open half-way, with 50 MiB still owed, while the second connection asks
    // for its ping.
    client.sendFiller(kSize / 2);

    // Half-way through, another client is answered at once.
    RawHttpClient other(harness.server().port());
    other.send(RawHttpClient::request("GET", "/control/ping", {{"Host", "127.0.0.1"}}));
    const auto pong = other.response();
    ASSERT_TRUE(pong.has_value());
    EXPECT_EQ(pong->status, 200);

    // The rest is worked out by subtraction, so the two halves add up to kSize even if it were
    // odd.
    client.sendFiller(kSize - kSize / 2);
    client.send(suffix);
    // Up to a minute for the answer, as the server still has the second half to take in and store.
    const auto response = client.response(60000);
    ASSERT_TRUE(response.has_value());
    ASSERT_EQ(response->json().value("code").toInt(), 100);
    const QString stored = QUrl(response->json().value("urls").toArray().first().toString()).fileName();
    EXPECT_EQ(QFileInfo(QDir(harness.server().context().filesDir).filePath(stored)).size(), kSize);
}

TEST_F(Upload, AThreeHundredMegabyteUploadGoesToDiskNotToMemory) {
    constexpr qint64 kSize = 300LL * 1024 * 1024;
    // Resets the peak resident size (Linux), so the peak below is this upload's.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clear.open(QIODevice::WriteOnly));
    clear.write("5");
    clear.close();
    // Read after the reset, so it is close to the present size and not some earlier test's peak.
    const qint64 startKb = peakResidentKb();
    ASSERT_GT(startKb, 0);

    const QByteArray prefix = partHead({"huge.bin", {}});
    const QByteArray suffix = "\r\n--" + kBoundary + "--\r\n";
    RawHttpClient client(harness.server().port());
    client.send(head(prefix.size() + kSize + suffix.size(), session.toUtf8()) + prefix);
    client.sendFiller(kSize, 'z');
    client.send(suffix);
    const auto response = client.response(120000);
    ASSERT_TRUE(response.has_value());
    ASSERT_EQ(response->json().value("code").toInt(), 100);

    // The client shares this process, so what it buffers while sending counts as well. A growth of
    // 64 MiB is allowed against a file of 300 MiB; holding the file in memory on either side would
    // go well past that.
    const qint64 grownKb = peakResidentKb() - startKb;
    EXPECT_LT(grownKb, 64 * 1024) << "peak grew by " << grownKb << " kB";
    const QString stored = QUrl(response->json().value("urls").toArray().first().toString()).fileName();
    const QString path = QDir(harness.server().context().filesDir).filePath(stored);
    EXPECT_EQ(QFileInfo(path).size(), kSize);
    QFile::remove(path);
}

// Prepares a data folder by hand with one stored file and one unfinished one, then starts a server
// on it and checks that the start removes the unfinished file and leaves the other.
TEST(UploadLeftovers, WhatAnUploadCutOffWithTheServerLeftIsClearedWhenTheServerStarts) {
    TempHome home;
    QTemporaryDir data;
    const QString files = data.filePath("files");
    const QString kept = QDir(files).filePath("kept.bin");
    writeFile(kept, "kept");
    // As a server killed in the middle of an upload leaves it.
    const QString leftover = QDir(UploadReceiver::incomingDir(files)).filePath("0123abcd.part");
    writeFile(leftover, QByteArray(4096, 'p'));

    PlatformServer::Options options;
    options.dataDir = data.path();
    // Constructing the server is enough; the leftover must be gone before anything is sent to it.
    PlatformServer server(options);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(kept)) << "stored files stay";
}
