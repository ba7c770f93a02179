#include "ClientFrameReader.h"
#include "HttpServer.h"
#include "PlatformServer.h"
#include "RawHttpClient.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QRandomGenerator>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace {

// One client frame as the wire carries it; masked with a key that changes the payload.
QByteArray clientFrame(const QByteArray& payload, bool masked, unsigned char opcode = 0x1, bool fin = true) {
    QByteArray frame;
    frame += char((fin ? 0x80 : 0x00) | opcode);
    const char maskBit = masked ? char(0x80) : char(0);
    const qsizetype size = payload.size();
    if (size < 126) {
        frame += char(maskBit | char(size));
    } else if (size <= 0xffff) {
        frame += char(maskBit | 126);
        frame += char(size >> 8);
        frame += char(size & 0xff);
    } else {
        frame += char(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += char((quint64(size) >> shift) & 0xff);
        }
    }
    if (!masked) {
        return frame + payload;
    }
    const QByteArray key("\x37\xfa\x21\x3d", 4);
    frame += key;
    for (qsizetype i = 0; i < size; ++i) {
        frame += char(payload.at(i) ^ key.at(i % 4));
    }
    return frame;
}

QByteArray request(int id) {
    return QStringLiteral(R"({"t":"req","id":%1,"cmd":"no.such","data":""})").arg(id).toUtf8();
}

} // namespace

TEST(ClientFrameReader, ClearsMaskedFramesAndStopsAtTheFirstUnmaskedOneHoweverTheStreamIsCut) {
    const QByteArray small = clientFrame("hello", true);
    const QByteArray medium = clientFrame(QByteArray(300, 'm'), true);
    const QByteArray large = clientFrame(QByteArray(70000, 'l'), true, 0x1);
    const QByteArray binary = clientFrame("bin", true, 0x2);
    const QByteArray empty = clientFrame({}, true, 0x9);
    const QByteArray first = clientFrame(QByteArray(200, 'f'), true, 0x1, false);
    const QByteArray continuation = clientFrame(QByteArray(10, 'c'), true, 0x0);
    const QByteArray unmasked = clientFrame("bare", false);
    const QByteArray unmaskedContinuation = clientFrame("bare", false, 0x0);
    const struct {
        const char* name;
        QByteArray stream;
        bool fails;
        qsizetype cleared;
    } cases[] = {
        {"masked frames of each length form", small + medium + large + empty, false, -1},
        {"a fragmented message", first + continuation, false, -1},
        {"unmasked first frame", unmasked + small, true, 0},
        {"unmasked after masked ones", small + medium + unmasked, true, small.size() + medium.size()},
        {"unmasked continuation", first + unmaskedContinuation, true, first.size()},
        {"a binary message after masked ones", small + medium + binary, true, small.size() + medium.size()},
        {"a header whose mask bit has not come", small + large.left(1), false, small.size()},
        {"a length still coming", small + large.left(5), false, small.size() + 5},
    };
    for (const auto& c : cases) {
        const qsizetype expected = c.cleared < 0 ? c.stream.size() : c.cleared;
        ClientFrameReader whole;
        EXPECT_EQ(whole.read(c.stream.constData(), c.stream.size()), !c.fails) << c.name;
        EXPECT_EQ(whole.cleared(), quint64(expected)) << c.name;

        ClientFrameReader byByte;
        for (qsizetype i = 0; i < c.stream.size() && !byByte.failed(); ++i) {
            byByte.read(c.stream.constData() + i, 1);
        }
        EXPECT_EQ(byByte.failed(), c.fails) << c.name << " (byte by byte)";
        EXPECT_EQ(byByte.cleared(), quint64(expected)) << c.name << " (byte by byte)";
    }
}

// A text message's bytes are unmasked and checked as they come, so the reading stops at the
// first byte no byte after it could make valid UTF-8: inside a frame, whatever the cut, without
// waiting for the frame's or the message's end. A reserved bit fails any frame, binary too.
TEST(ClientFrameReader, StopsAtTheFirstByteThatCannotBeginValidTextAndAtAnyReservedBit) {
    const QByteArray valid = QStringLiteral("κόσμε").toUtf8();
    constexpr qsizetype kHeader = 6; // of a short masked frame
    const QByteArray first = clientFrame(valid + "\xce", true, 0x1, false);
    const QByteArray ping = clientFrame("p", true, 0x9);
    const struct {
        const char* name;
        QByteArray stream;
        qsizetype failsAt; // the byte the reading stops at; -1 when it goes on
        bool text;         // it stops for the text
    } cases[] = {
        {"a character cut between fragments, a ping between them",
         first + ping + clientFrame("\xba" + valid, true, 0x0), -1, false},
        {"past U+10FFFF inside a frame whose rest has not come",
         clientFrame(valid + "\xf4\x90\x80\x80" + valid, true).left(kHeader + valid.size() + 3),
         kHeader + valid.size() + 1, true},
        {"a stray byte inside the second fragment",
         first + clientFrame("\xba" + valid + "\xff" + valid, true, 0x0),
         first.size() + kHeader + 1 + valid.size(), true},
        {"a character the last fragment leaves unfinished",
         clientFrame(valid, true, 0x1, false) + clientFrame(valid + "\xe6", true, 0x0),
         2 * (kHeader + valid.size()), true},
        {"a continuation that is not text goes unlooked at", clientFrame("\xff", true, 0x0), -1, false},
        {"a binary message with reserved bits", clientFrame("\x00\xff", true, 0x52), 0, false},
        {"a text message with a reserved bit", clientFrame(valid, true, 0x41), 0, false},
    };
    for (const auto& c : cases) {
        ClientFrameReader byByte;
        qsizetype stoppedAt = -1;
        for (qsizetype i = 0; i < c.stream.size() && stoppedAt < 0; ++i) {
            if (!byByte.read(c.stream.constData() + i, 1)) {
                stoppedAt = i;
            }
        }
        EXPECT_EQ(stoppedAt, c.failsAt) << c.name;
        EXPECT_EQ(byByte.refusedText(), c.text) << c.name;
        EXPECT_FALSE(byByte.refusedBinary()) << c.name;

        ClientFrameReader whole;
        EXPECT_EQ(whole.read(c.stream.constData(), c.stream.size()), c.failsAt < 0) << c.name;
        EXPECT_EQ(whole.refusedText(), c.text) << c.name;
    }
}

TEST(ClientFrameReader, AHugeDeclaredLengthDoesNotWrap) {
    QByteArray header("\x81\xff", 2);
    header += QByteArray(8, char(0xff));
    ClientFrameReader reader;
    ASSERT_TRUE(reader.read(header.constData(), header.size()));
    const QByteArray next = clientFrame("x", false);
    EXPECT_TRUE(reader.read(next.constData(), next.size())) << "still inside the declared payload";
    EXPECT_EQ(reader.cleared(), quint64(header.size() + next.size()));
}

class ClientFrameMask : public ::testing::Test {
protected:
    // A raw connection to the link past its handshake; `pipelined` goes in the same write.
    std::unique_ptr<RawHttpClient> openLink(const QByteArray& pipelined = {}) {
        auto raw = std::make_unique<RawHttpClient>(harness.server().port());
        raw->send("GET /link HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n" +
                  pipelined);
        EXPECT_TRUE(waitFor([&] {
            m_received += raw->socket().readAll();
            return m_received.contains("\r\n\r\n");
        }));
        EXPECT_TRUE(m_received.startsWith("HTTP/1.1 101")) << m_received.toStdString();
        m_received.remove(0, m_received.indexOf("\r\n\r\n") + 4);
        return raw;
    }

    // Whatever the server sent after its handshake, until `done` holds or the time runs out.
    bool readUntil(RawHttpClient& raw, const std::function<bool()>& done, int timeoutMs = 5000) {
        return waitFor(
            [&] {
                m_received += raw.socket().readAll();
                return done();
            },
            timeoutMs);
    }

    TempHome home;
    ServerHarness harness;
    QByteArray m_received;
};

TEST_F(ClientFrameMask, AnUnmaskedFrameIsNotAnsweredAndClosesWithProtocolError) {
    auto raw = openLink();
    raw->send(clientFrame(request(1), false) + clientFrame(request(2), true));
    ASSERT_TRUE(readUntil(*raw, [&] { return !raw->connected(); }));
    EXPECT_EQ(m_received, QByteArray("\x88\x02\x03\xea", 4)) << "a close with 1002 and nothing else";
}

TEST_F(ClientFrameMask, MaskedFramesAreAnsweredWhateverTheirCutsAndFragments) {
    const QByteArray whole = clientFrame(request(1), true);
    const QByteArray fragmented =
        clientFrame(request(2).left(10), true, 0x1, false) + clientFrame(request(2).mid(10), true, 0x0);
    auto raw = openLink();
    raw->send(whole + fragmented);
    // Byte by byte, each byte its own TCP segment (low delay), the header too.
    raw->socket().setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray byByte = clientFrame(request(3), true);
    for (char byte : byByte) {
        raw->send(QByteArray(1, byte));
        processEvents(1);
    }
    // Two frames with 16-bit lengths, cut inside every part of their headers; the WebSocket reads
    // a part only once it has all of it, so it leaves the first bytes of a part waiting.
    QByteArray padded = QStringLiteral(R"({"t":"req","id":4,"cmd":"no.such","data":"","pad":"%1"})")
                            .arg(QString(200, QLatin1Char('p')))
                            .toUtf8();
    const QByteArray first = clientFrame(padded, true);
    const QByteArray pair = first + clientFrame(padded.replace("\"id\":4", "\"id\":5"), true);
    const qsizetype second = first.size();
    qsizetype from = 0;
    for (const qsizetype cut : {qsizetype(1), qsizetype(3), qsizetype(5), qsizetype(7), second + 1,
                                second + 3, second + 6, pair.size()}) {
        raw->send(pair.mid(from, cut - from));
        processEvents(3);
        from = cut;
    }
    ASSERT_TRUE(readUntil(*raw, [&] { return m_received.contains(R"("id":5,)"); }))
        << m_received.toStdString();
    for (const char* id : {R"("id":1,)", R"("id":2,)", R"("id":3,)", R"("id":4,)"}) {
        EXPECT_TRUE(m_received.contains(id)) << id;
    }
    EXPECT_TRUE(raw->connected());
}

TEST_F(ClientFrameMask, FramesSentWithTheUpgradeRequestAreCheckedToo) {
    {
        // The link may not see a frame that comes before its handler; the connection stays.
        auto raw = openLink(clientFrame(request(6), true));
        raw->send(clientFrame(request(7), true));
        EXPECT_TRUE(readUntil(*raw, [&] { return m_received.contains(R"("id":7,)"); }))
            << m_received.toStdString();
    }
    m_received.clear();
    auto raw = openLink(clientFrame(request(8), false));
    ASSERT_TRUE(readUntil(*raw, [&] { return !raw->connected(); }));
    EXPECT_EQ(m_received, QByteArray("\x88\x02\x03\xea", 4));
}

TEST(ClientFrameMaskEcho, LargeAndFragmentedMessagesArriveWholeAndInOrder) {
    // A bare HTTP server whose WebSocket echoes: what comes back is exactly what the WebSocket read.
    std::vector<std::unique_ptr<QWebSocket>> peers;
    HttpServer server(QStringLiteral("/echo"), [&](std::unique_ptr<QWebSocket> peer) {
        QWebSocket* echo = peer.get();
        QObject::connect(echo, &QWebSocket::binaryMessageReceived, echo,
                         [echo](const QByteArray& message) { echo->sendBinaryMessage(message); });
        peers.push_back(std::move(peer));
    });
    server.route(HttpRequest::Method::Get, QStringLiteral("/echo"),
                 [](const HttpRequest&, const HttpReply&) {});
    const quint16 port = server.listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);

    QWebSocket client;
    // Frames of 100 kB in segments of the loopback's size: headers and payloads are cut anywhere.
    client.setOutgoingFrameSize(100 * 1000);
    QList<QByteArray> echoed;
    QObject::connect(&client, &QWebSocket::binaryMessageReceived,
                     [&](const QByteArray& message) { echoed << message; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/echo").arg(port)));
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::ConnectedState; }));

    // Text (the server takes no binary messages) of one to four bytes a character, so frames
    // are cut inside characters too.
    QRandomGenerator random(40);
    QList<QByteArray> sent;
    for (const qsizetype size : {1, 125, 126, 65535, 65536, 300000, 7, 999999}) {
        QString message;
        for (qsizetype bytes = 0; bytes < size;) {
            const int width = 1 + int(random.bounded(4));
            const char32_t starts[] = {0x20, 0xa0, 0x4e00, 0x1f300};
            const char32_t point = starts[width - 1] + random.bounded(0x5f);
            message += QString::fromUcs4(&point, 1);
            bytes += width;
        }
        sent << message.toUtf8();
        client.sendTextMessage(message);
    }
    ASSERT_TRUE(waitFor([&] { return echoed.size() == sent.size(); })) << echoed.size();
    for (qsizetype i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(echoed.at(i) == sent.at(i)) << "message " << i << " of " << sent.at(i).size() << " bytes";
    }
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}
