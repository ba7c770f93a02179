// Every reader of the platform that keeps a server's answer in memory takes it within the same
// bounds as the request layer: an answer that states a length past the bound, one that sends
// chunks without end and one that trickles past its time each fail that reader's call, and the
// client lets the connection go instead of reading on.
#include "AnswerBounds.h"
#include "CarrierAuthPageController.h"
#include "CarrierLoginService.h"
#include "HttpTestServer.h"
#include "MapSearch.h"
#include "MessagingAppApi.h"
#include "RVFileTransfer.h"
#include "SpeechRecognizer.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "UdpFileUpload.h"
#include "UdpFileUploadTask.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using testing_support::waitFor;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// What a hostile answer offers at most: far past the bound, so a reader that took it all shows.
constexpr qint64 kOffered = 160 * kMiB;
// What the system's socket buffers between the two ends take beyond what the client read.
constexpr qint64 kBufferSlack = 48 * kMiB;

// Carries one reader's result from its callback back to the test, which polls done. The members
// are atomic, so a callback may report from a thread other than the one that waits.
struct Outcome {
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
    void report(bool failure) {
        // failed has to be stored before done: the test waits for done and then reads failed, and
        // in the other order it could still read the initial false.
        failed = failure;
        done = true;
    }
};

// One row of the table both tests walk. start sets the reader going and hands it outcome by
// reference, so the Outcome has to live until the callback has reported, which is why the tests
// wait for done in the same round.
struct Reader {
    const char* name;
    QString path; // where the reader asks
    // An ASSERT that fails inside start leaves only that function; the test body goes on to its
    // own waits.
    std::function<void(HttpTestServer& server, Outcome& outcome)> start;
};

class RecordingUpload : public UdpFileUploadTask {
public:
    RecordingUpload(Outcome& outcome)
        : UdpFileUploadTask(QStringLiteral("bounded-upload")), m_outcome(outcome) {}
    // Any result other than kResultSuccess counts as a failure, whatever its cause.
    void OnUploadFinish(int result) override { m_outcome.report(result != kResultSuccess); }

private:
    Outcome& m_outcome;
};

class RecordingRecognition : public SpeechRecognizerDelegate {
public:
    explicit RecordingRecognition(Outcome& outcome) : m_outcome(outcome) {}
    void onResults(const QList<QVariantMap>&, bool) override {}
    // Only the completion decides the outcome, with a non-zero errorCode as failure; partial and
    // final results are ignored above.
    void onCompleted(const SpeechError& error) override { m_outcome.report(error.errorCode != 0); }

private:
    Outcome& m_outcome;
};

class BoundedReaders : public ::testing::Test {
protected:
    // Puts back the state that outlives a test, since these services are shared by the process.
    // The recogniser goes here, before the fixture's members, because it was given a bare pointer
    // to the delegate that recognition owns.
    void TearDown() override {
        SpeechRecognizer::destroyShared();
        SpeechUtility::destroy();
        MessagingAppApi::reset();
        CarrierLoginService::shared().reset();
    }

    // Builds the table of readers. Each start points its service at the test server and then makes
    // one ordinary call through the public interface. Rows that capture this keep their objects in
    // the fixture, as the answer comes after start has returned; the table must therefore not
    // outlive the fixture. Each path must be the one the reader really asks, or the wait for the
    // request runs out.
    std::vector<Reader> readers() {
        return {
            {"the picture upload's answer", QStringLiteral("/upload"),
             [](HttpTestServer& server, Outcome& outcome) {
                 RVFileTransfer::Instance().SetUseHttps(false);
                 // The server list is JSON with a single entry; %1 takes the port the test server
                 // listens on, read from its URL.
                 RVFileTransfer::Instance().SetFileServer(
                     QStringLiteral(R"([{"host":"127.0.0.1","ip":"127.0.0.1","port":%1}])")
                         .arg(server.url(QStringLiteral("/")).port()));
                 auto task = std::make_shared<RecordingUpload>(outcome);
                 task->AddUploadFile(
                     std::make_shared<UdpFileUpload>(10001, QStringLiteral("a.jpg"), QByteArray(1000, 'j')));
                 RVFileTransfer::Instance().AddFileUploadTask(task);
             }},
            {"place search", QStringLiteral("/map/search"),
             [this](HttpTestServer& server, Outcome& outcome) {
                 MapSearch::setServiceUrl(server.url(QStringLiteral("/")));
                 // The search object is a member because its callback comes after this function
                 // has returned. Assigning a new one also drops the object of the previous round.
                 search = std::make_unique<MapSearch>();
                 search->poiSearchInCity(
                     QStringLiteral("咖啡"), QStringLiteral("上海"), 10, 0,
                     [&outcome](int status, const QList<MapPoiInfo>&) { outcome.report(status != 0); });
             }},
            {"the reverse geocode", QStringLiteral("/map/regeocode"),
             [this](HttpTestServer& server, Outcome& outcome) {
                 MapSearch::setServiceUrl(server.url(QStringLiteral("/")));
                 search = std::make_unique<MapSearch>();
                 search->reverseGeoCode({31.2304, 121.4737}, [&outcome](int status, const MapReGeocode&,
                                                                        const QList<MapPoiInfo>&) {
                     outcome.report(status != 0);
                 });
             }},
            {"speech recognition", QStringLiteral("/speech/recognize"),
             [this](HttpTestServer& server, Outcome& outcome) {
                 ASSERT_TRUE(SpeechUtility::createUtility(QStringLiteral("appid=test")));
                 SpeechUtility::setServiceUrl(server.url(QStringLiteral("/")));
                 // Assigning here frees the delegate of the previous round, so setDelegate must
                 // follow before the recogniser can call back through the old pointer.
                 recognition = std::make_unique<RecordingRecognition>(outcome);
                 SpeechRecognizer* recognizer = SpeechRecognizer::sharedInstance();
                 recognizer->setDelegate(recognition.get());
                 recognizer->startListening();
                 recognizer->writeAudio(QByteArray(3200, '\0'));
                 recognizer->stopListening();
             }},
            {"the carrier login", QStringLiteral("/carrier/token"),
             [this](HttpTestServer& server, Outcome& outcome) {
                 CarrierLoginService& carrier = CarrierLoginService::shared();
                 carrier.setServiceUrl(server.url(QStringLiteral("/")));
                 carrier.setSimPhone(QStringLiteral("13800000001"));
                 carrier.setupWithConfig({QStringLiteral("key"), {}}, {});
                 bool ready = false;
                 // ready is a local captured by reference, so the wait below must see the callback
                 // before this function goes on to the authorisation.
                 carrier.preLogin(5000, [&ready](const QVariantMap& result) {
                     ready = result.value(QStringLiteral("code")).toInt() ==
                             CarrierLoginService::kPreLoginSuccess;
                 });
                 Clock::advance(carrier.script().preLoginSeconds);
                 ASSERT_TRUE(waitFor([&] { return ready; }));
                 window = std::make_unique<UIWindow>();
                 auto* root = new UIViewController();
                 window->setRootViewController(root);
                 window->makeKeyAndVisible();
                 carrier.getAuthorization(root, true, [&outcome](const QVariantMap& result) {
                     outcome.report(result.value(QStringLiteral("code")).toInt() !=
                                    CarrierLoginService::kAuthSuccess);
                 });
                 // The page is not there as soon as getAuthorization returns, and the click needs
                 // its button. The result then comes through the callback given above.
                 ASSERT_TRUE(waitFor([&] { return carrier.authorizationPage() != nullptr; }));
                 QTest::mouseClick(carrier.authorizationPage()->loginButton(), Qt::LeftButton);
             }},
            {"the messaging app's API", QStringLiteral("/messaging/share"),
             [](HttpTestServer& server, Outcome& outcome) {
                 ASSERT_TRUE(MessagingAppApi::registerApp(QStringLiteral("wxtest"), {}));
                 MessagingAppApi::setServiceUrl(server.url(QStringLiteral("/")));
                 MessagingAppApi::setAppInstalled(true);
                 SendMessageToAppReq request;
                 request.bText = true;
                 request.text = QStringLiteral("分享");
                 MessagingAppApi::sendReq(request, [&outcome](bool sent) { outcome.report(!sent); });
             }},
        };
    }

    // Declared first and so destroyed last: the search, the delegate and the window go while the
    // server still stands.
    HttpTestServer server;
    std::unique_ptr<MapSearch> search;
    std::unique_ptr<RecordingRecognition> recognition;
    std::unique_ptr<UIWindow> window;
};

} // namespace

TEST_F(BoundedReaders, AnAnswerPastItsBoundsFailsTheReaderAndIsNotReadFurther) {
    VirtualTimeScope time;
    struct Shape {
        const char* name;
        HttpTestServer::Reply reply;
        bool trickles;
    };
    // The last shape is honest about its size: one byte of body and 99999 more make the 100000 it
    // states, so it is the time that has to fail it. The first states 3000000000, which is also
    // more than a signed 32-bit integer holds (2147483647).
    const Shape shapes[] = {
        {"states three thousand million bytes and sends on",
         {200, {{"Content-Length", "3000000000"}}, {}, -1, false, kOffered},
         false},
        {"chunked without end", {200, {}, {}, -1, false, kOffered, 0, true}, false},
        {"trickles past its time", {200, {{"Content-Length", "100000"}}, "{", -1, false, 99999, 100}, true},
    };
    for (const Reader& reader : readers()) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(reader.name) + ": " + shape.name);
            server.on(reader.path, [reply = shape.reply](const HttpTestServer::Request&) { return reply; });
            // One server serves all rounds and its counters keep growing, so each is noted before
            // the reader starts and only the difference is judged.
            const qint64 writtenBefore = server.bytesWritten();
            const int closedBefore = server.closedConnections();
            const std::size_t askedBefore = server.requestsFor(reader.path).size();
            // Shows when the answer's timer has been set. Time may be advanced only after that, as
            // a timer set after the jump would count from the later time and not fall due.
            const int pendingBefore = Clock::pendingCount();
            Outcome outcome;
            reader.start(server, outcome);
            ASSERT_TRUE(waitFor([&] { return server.requestsFor(reader.path).size() > askedBefore; }));
            if (shape.trickles) {
                // The answer's time runs (for the upload, once the file has gone).
                ASSERT_TRUE(waitFor([&] { return Clock::pendingCount() > pendingBefore; }));
                Clock::advance(AnswerBounds::kMaxSeconds + 0.1);
            }
            ASSERT_TRUE(waitFor([&] { return outcome.done.load(); }));
            EXPECT_TRUE(outcome.failed);
            ASSERT_TRUE(waitFor([&] { return server.closedConnections() > closedBefore; }));
            // Checked once the connection has closed. With 160 MiB offered and 48 MiB of slack,
            // this tells a bounded reader from an unbounded one only while kMaxBytes stays below
            // 112 MiB.
            EXPECT_LT(server.bytesWritten() - writtenBefore, AnswerBounds::kMaxBytes + kBufferSlack);
            // Takes the login window down before the next round makes its own; for the other
            // readers there is none and this does nothing.
            window.reset();
        }
    }
}

// The window's thread may be busy just after it asked (a screen being made) while the answer
// pours in: the bound holds on the network's own thread all the same.
TEST_F(BoundedReaders, AnEndlessAnswerStopsAtItsBoundWhileTheWindowIsBusy) {
    // Only the endless chunked answer is tried here: it states no length that could be refused up
    // front, so the bytes have to be counted as they arrive.
    for (const Reader& reader : readers()) {
        SCOPED_TRACE(reader.name);
        server.on(reader.path, [](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{200, {}, {}, -1, false, kOffered, 0, true};
        });
        const qint64 writtenBefore = server.bytesWritten();
        const int closedBefore = server.closedConnections();
        const std::size_t askedBefore = server.requestsFor(reader.path).size();
        Outcome outcome;
        // Once this returns, the thread sleeps and handles no events. The carrier login runs its
        // own waits inside start, but its click comes last, so the sleep still follows the request
        // closely.
        reader.start(server, outcome);
        // Busy right after asking: whatever the reader sets up on a later turn comes late.
        QThread::msleep(500);
        ASSERT_TRUE(waitFor([&] { return server.requestsFor(reader.path).size() > askedBefore; }));
        ASSERT_TRUE(waitFor([&] { return outcome.done.load(); }));
        EXPECT_TRUE(outcome.failed);
        ASSERT_TRUE(waitFor([&] { return server.closedConnections() > closedBefore; }));
        EXPECT_LT(server.bytesWritten() - writtenBefore, AnswerBounds::kMaxBytes + kBufferSlack);
        window.reset();
    }
}
