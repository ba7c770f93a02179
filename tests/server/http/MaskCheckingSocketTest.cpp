#include "MaskCheckingSocket.h"
#include "LinkTurns.h"
#include "RawHttpClient.h"
#include "TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

// Accepts one connection as the server's socket, read in turns from its first byte on; the test
// reads it as the WebSocket would.
class TurnsServer : public QTcpServer {
public:
    TurnsServer() { listen(QHostAddress::LocalHost, 0); }
    MaskCheckingSocket* socket = nullptr;
    LinkTurns turns;

protected:
    void incomingConnection(qintptr descriptor) override {
        socket = new MaskCheckingSocket(this);
        if (socket->setSocketDescriptor(descriptor)) {
            socket->checkClientFrames(0, &turns);
        }
    }
};

} // namespace

// The WebSocket asks what it may read before a frame's header and again as it reads the header.
// A busy machine may stop the thread between the two for longer than a turn lasts: the frame it
// was told of stays there to read whole, or it would wait for the rest with its own time limit
// and end the link. The frame after it waits for the next turn.
TEST(MaskCheckingSocket, AFrameToldOfInItsTurnIsReadWholeWhenTheTurnEndsBeforeTheReaderTakesIt) {
    TurnsServer server;
    ASSERT_TRUE(server.isListening());
    RawHttpClient client(server.serverPort());
    ASSERT_TRUE(waitFor([&] { return server.socket != nullptr; }));
    MaskCheckingSocket& socket = *server.socket;

    const QByteArray first = RawHttpClient::maskedTextFrame(R"({"t":"req","id":1,"cmd":"no.such"})");
    const QByteArray second = RawHttpClient::maskedTextFrame(R"({"t":"req","id":2,"cmd":"no.such"})");
    qint64 told = 0;
    qint64 afterTurn = -1;
    QByteArray read;
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] {
        if (afterTurn >= 0 || socket.bytesAvailable() == 0) {
            return; // out of its turn: nothing is told between frames
        }
        told = socket.bytesAvailable();
        while (server.turns.mayRead(&socket)) {
            // the turn's time runs out before the reader takes what it was told of
        }
        afterTurn = socket.bytesAvailable();
        read = socket.read(afterTurn);
    });
    client.send(first + second);

    ASSERT_TRUE(waitFor([&] { return afterTurn >= 0; }));
    EXPECT_EQ(told, first.size() + second.size());
    EXPECT_EQ(afterTurn, first.size()) << "the frame told of stays, the next waits for a turn";
    EXPECT_EQ(read.mid(1), first.mid(1)) << "the whole first frame (its text retyped as binary)";
}
