/*
 * Fetches files from a running test server over HTTP and checks statuses, headers and exact bytes.
 * The fixture puts a ten-byte file into the server's folder before each test, and most requests go
 * through its get helper. The HEAD test instead drives one raw connection by hand, because it must
 * see precisely which bytes arrive and then reuse that connection. Other cases cover byte ranges,
 * links leading out of the folder and a throttled download.
 */
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Each byte is the digit of its own offset, so a body shows which range was sent: "789" is offsets
// 7 to 9.
const QByteArray kContent = "0123456789";

class FileServing : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(filesDir());
        write(QDir(filesDir()).filePath(QStringLiteral("digits.bin")), kContent);
    }
    QString filesDir() { return harness.server().context().filesDir; }
    // ASSERT_TRUE leaves just this helper: a failed open is recorded, but the calling test goes
    // on. The file is closed on return, so its bytes are written out before a request is made.
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ServerHarness::HttpResult get(const QString& path, const QByteArray& range = {}) {
        // Null, not empty, means no Range header; an empty but non-null value would still be sent
        // as one.
        if (range.isNull()) {
            return harness.http("GET", path);
        }
        return harness.http("GET", path, {}, {{"Range", range}});
    }

    // Declared before the harness, so it is built first and outlives the server.
    TempHome home;
    ServerHarness harness;
};

} // namespace

TEST_F(FileServing, RangesAreReadAsTheStandardSays) {
    // Offsets run from 0 to 9. An end past the file is cut, so 5-100 becomes 5-9, and a suffix
    // longer than the file, -20, gives all ten bytes, still as 206. Offset 10 is one past the last
    // byte and -0 asks for no bytes, hence 416. The nine one-byte ranges touch without
    // overlapping, yet they too are answered with the whole file.
    const struct {
        QByteArray range;
        int status;
        QByteArray body; // empty: the whole file
        QByteArray contentRange;
    } cases[] = {
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=5-100", 206, "56789", "bytes 5-9/10"},
        {"Bytes=2-2", 206, "2", "bytes 2-2/10"},
        {"bytes=0-0, ", 206, "0", "bytes 0-0/10"},
        {"bytes=-20", 206, kContent, "bytes 0-9/10"},
        // An unknown unit or a malformed header is ignored.
        {"items=0-3", 200, {}, {}},
        {"bytes=abc", 200, {}, {}},
        {"bytes=3-1", 200, {}, {}},
        {"bytes=1-2-3", 200, {}, {}},
        {"bytes=", 200, {}, {}},
        {"bytes 0-3", 200, {}, {}},
        {"bytes=0-3;x", 200, {}, {}},
        // Overlaps would send the same bytes twice: the whole file instead.
        {"bytes=0-5,3-8", 200, {}, {}},
        {"bytes=0-0,1-1,2-2,3-3,4-4,5-5,6-6,7-7,8-8", 200, {}, {}},
        // Nothing satisfiable.
        {"bytes=10-", 416, {}, "bytes */10"},
        {"bytes=-0", 416, {}, "bytes */10"},
    };
    for (const auto& c : cases) {
        const auto result = get(QStringLiteral("/files/digits.bin"), c.range);
        EXPECT_EQ(result.status, c.status) << c.range.constData();
        if (c.status == 200) {
            EXPECT_EQ(result.body, kContent) << c.range.constData();
        } else if (c.status == 206) {
            EXPECT_EQ(result.body, c.body) << c.range.constData();
        }
        // Checked for each status: a 200 must have no value here, and a 416 gives the file's size
        // in place of a range.
        EXPECT_EQ(result.header("Content-Range"), c.contentRange) << c.range.constData();
    }
}

// The parts come in the order asked, 7-8 before 0-1, not sorted by offset.
TEST_F(FileServing, SeveralRangesComeAsMultipartByteRanges) {
    const auto result = get(QStringLiteral("/files/digits.bin"), "bytes=7-8, 0-1");
    ASSERT_EQ(result.status, 206);
    const QByteArray type = result.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/byteranges; boundary=")) << type.constData();
    // The server picks the boundary, so it is read from the header: everything after the first
    // equals sign.
    const QByteArray boundary = type.mid(type.indexOf('=') + 1);
    EXPECT_EQ(result.body,
              "\r\n--" + boundary +
                  "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 7-8/10\r\n\r\n78"
                  "\r\n--" +
                  boundary +
                  "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 0-1/10\r\n\r\n01"
                  "\r\n--" +
                  boundary + "--\r\n");
    // The length covers the boundaries and part headers too, not just the four bytes of content.
    EXPECT_EQ(result.header("Content-Length").toLongLong(), result.body.size());
}

TEST_F(FileServing, OnlyFilesReallyInsideTheFolderAreServed) {
    QTemporaryDir outside;
    const QString secret = QDir(outside.path()).filePath(QStringLiteral("secret.txt"));
    write(secret, "secret");
    ASSERT_TRUE(QFile::link(secret, QDir(filesDir()).filePath(QStringLiteral("escape.txt"))));
    ASSERT_TRUE(QFile::link(outside.path(), QDir(filesDir()).filePath(QStringLiteral("outside"))));
    // A link as such is no reason to refuse: this one ends at a file inside the folder and is
    // served, while the two above lead outside.
    ASSERT_TRUE(QFile::link(QDir(filesDir()).filePath(QStringLiteral("digits.bin")),
                            QDir(filesDir()).filePath(QStringLiteral("alias.bin"))));
    QDir(filesDir()).mkdir(QStringLiteral("folder"));

    // %2F is an encoded slash, so the climbing path arrives as a single segment and has to be
    // refused after decoding as well.
    for (const char* path : {"/files/escape.txt", "/files/outside/secret.txt", "/files/outside",
                             "/files/folder", "/files/..%2F..%2Fetc%2Fpasswd", "/files/"}) {
        const auto result = get(QString::fromLatin1(path));
        EXPECT_EQ(result.status, 404) << path;
        EXPECT_NE(result.body, "secret") << path;
    }
    EXPECT_EQ(get(QStringLiteral("/files/alias.bin")).body, kContent);
}

TEST_F(FileServing, AThrottledDownloadArrivesWholeInPieces) {
    const QByteArray big(300 * 1024, 'q');
    write(QDir(filesDir()).filePath(QStringLiteral("big.bin")), big);
    // The limit has to be set before the download starts. At 2 MiB a second, the 306,200 bytes
    // asked for take about 0.15 seconds.
    harness.post(QStringLiteral("throttle"), {{QStringLiteral("bytes_per_second"), 2 * 1024 * 1024}});
    const auto result = get(QStringLiteral("/files/big.bin"), "bytes=1000-");
    EXPECT_EQ(result.status, 206);
    EXPECT_EQ(result.body, big.mid(1000));
}

TEST_F(FileServing, AHeadRequestGetsTheFilesHeadAndNothingOfItsBody) {
    RawHttpClient client(harness.server().port());
    const auto head = [&](const QList<QPair<QByteArray, QByteArray>>& headers) {
        client.send(RawHttpClient::request("HEAD", "/files/digits.bin", headers));
        QByteArray received;
        // A HEAD answer announces a length but sends no such bytes, so reading stops at the blank
        // line that ends the headers. The text is gathered across reads, since it may arrive in
        // pieces.
        EXPECT_TRUE(waitFor([&] {
            received += client.socket().readAll();
            return received.contains("\r\n\r\n");
        }));
        return received;
    };
    const QByteArray whole = head({{"Host", "127.0.0.1"}});
    EXPECT_TRUE(whole.startsWith("HTTP/1.1 200 ")) << whole.toStdString();
    EXPECT_TRUE(whole.contains("Content-Length: 10\r\n")) << whole.toStdString();
    // Body bytes that came along with the headers would stand after the blank line and fail this.
    EXPECT_TRUE(whole.endsWith("\r\n\r\n")) << "nothing of the body";
    const QByteArray part = head({{"Host", "127.0.0.1"}, {"Range", "bytes=2-4"}});
    EXPECT_TRUE(part.startsWith("HTTP/1.1 206 ")) << part.toStdString();
    EXPECT_TRUE(part.contains("Content-Range: bytes 2-4/10\r\n")) << part.toStdString();
    EXPECT_TRUE(part.endsWith("\r\n\r\n")) << "nothing of the body";
    // The connection goes on with the next answer whole, from its start.
    client.send(RawHttpClient::request("GET", "/files/digits.bin", {{"Host", "127.0.0.1"}}));
    // Body bytes sent late for either HEAD would still be on this connection and be taken for the
    // start of this answer.
    const auto next = client.response();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->body, kContent);
}
