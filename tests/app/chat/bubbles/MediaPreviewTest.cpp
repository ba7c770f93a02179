// The pictures media bubbles show of their files (a video's poster, a picture's reduced copy):
// fetched by a row only from the platform server until a tap, each within a preview's bound and
// the size its message states, and kept, so the next opening of the chat fetches nothing.
#include "MediaBubbleFixture.h"

#include "Clock.h"
#include "HttpTestServer.h"
#include "ImageLoader.h"
#include "ProgressHUD.h"
#include "RVHttpSession.h"
#include "RVNetwork.h"
#include "RVStoppedDownload.h"
#include "UIImageView.h"
#include "WQMediaPreviewFetcher.h"
#include "WQMessageOfFileCell.h"
#include "WQMessageOfGifImageCell.h"
#include "WQMessageOfImageCell.h"
#include "WQMessageOfVideoCell.h"
#include "WQMessageUtility.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTest>

#include <functional>
#include <optional>

using namespace bubbles_test;
using testing_support::waitFor;
using Outcome = WQMediaPreviewFetcher::Outcome;
using Kind = WQMediaPreviewFetcher::Kind;

namespace {

QByteArray redPicture() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool showsRed(const UIImageView* view) {
    const QImage& image = view->image();
    return !image.isNull() && image.pixelColor(image.rect().center()) == QColor(Qt::red);
}

// One kind of media row: its message for a file address, the address its preview is asked at
// and the view that shows it.
struct MediaRow {
    const char* name;
    std::function<Message(const QString& fileurl)> message;
    std::function<QString(const RVMessageItem&)> previewUrl;
    std::function<std::unique_ptr<WQBaseMessageCell>(const Message&)> bind;
    std::function<UIImageView*(WQBaseMessageCell*)> view;
    bool animated = false; // an animated view starts its picture afresh at each configure
};

template <typename Cell> std::function<std::unique_ptr<WQBaseMessageCell>(const Message&)> binder() {
    return [](const Message& m) -> std::unique_ptr<WQBaseMessageCell> { return boundRow<Cell>(m); };
}

QList<MediaRow> mediaRows() {
    const qint64 pictureSize = redPicture().size();
    const auto reducedCopy = [](const RVMessageItem& m) {
        return WQMessageUtility::resizeImageSizeWithImageUrl(m.fileurl, 1);
    };
    const auto picture = [pictureSize](quint64 type, const QString& name) {
        return [pictureSize, type, name](const QString& fileurl) {
            auto m = mediaMessage(type, false, 64, 48);
            m->fileurl = fileurl;
            m->filename = name;
            m->filesize = pictureSize;
            return m;
        };
    };
    return {
        {"video poster",
         [](const QString& fileurl) {
             // No size stated: the poster is asked at the bubble's default size.
             auto m = mediaMessage(8, false, 0, 0);
             m->fileurl = fileurl + QStringLiteral(".mp4");
             m->filesize = 200 * 1024;
             return m;
         },
         [](const RVMessageItem& m) { return m.fileurl + QStringLiteral("_255x191.jpg"); },
         binder<WQMessageOfVideoCell>(),
         [](WQBaseMessageCell* cell) { return static_cast<WQMessageOfVideoCell*>(cell)->videoImageView(); }},
        {"picture's reduced copy",
         [picture](const QString& fileurl) { return picture(3, {})(fileurl + QStringLiteral(".jpg")); },
         reducedCopy, binder<WQMessageOfImageCell>(),
         [](WQBaseMessageCell* cell) { return static_cast<WQMessageOfImageCell*>(cell)->msgImageView(); }},
        {"small GIF",
         [picture](const QString& fileurl) { return picture(3, {})(fileurl + QStringLiteral(".gif")); },
         [](const RVMessageItem& m) { return WQMessageOfGifImageCell::networkURLForMessage(m); },
         binder<WQMessageOfGifImageCell>(),
         [](WQBaseMessageCell* cell) { return static_cast<WQMessageOfImageCell*>(cell)->msgImageView(); },
         true},
        {"picture file's reduced copy",
         [picture](const QString& fileurl) {
             return picture(6, QStringLiteral("截图.png"))(fileurl + QStringLiteral(".png"));
         },
         reducedCopy, binder<WQMessageOfFileCell>(),
         [](WQBaseMessageCell* cell) { return static_cast<WQMessageOfFileCell*>(cell)->typeImageView(); }},
    };
}

class MediaPreviewTest : public BubbleTest {
protected:
    void SetUp() override {
        BubbleTest::SetUp();
        ImageLoader::resetShared();
        RVNetwork::setupServer(own.url(QStringLiteral("/")));
    }
    void TearDown() override {
        RVNetwork::setupServer(QUrl());
        ImageLoader::resetShared();
        BubbleTest::TearDown();
    }
    static void servePicture(HttpTestServer& server, const QString& path) {
        server.on(path, [](const HttpTestServer::Request&) {
            return HttpTestServer::Reply{200, {}, redPicture()};
        });
    }
    static std::optional<Outcome> fetch(const QUrl& url, Kind kind, qint64 statedSize, bool tapped) {
        std::optional<Outcome> outcome;
        WQMediaPreviewFetcher::shared().fetch(url, kind, statedSize, tapped, nullptr,
                                              [&outcome](Outcome answer) { outcome = answer; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome;
    }

    HttpTestServer own;
    HttpTestServer elsewhere;
};

} // namespace

// Each row at another address shows its placeholder and asks nothing there (while one of the
// platform server beside it is fetched and shown); the tap fetches it, and a row of it made
// afresh in a new process reads it from the cache. The platform server's is fetched once too.
TEST_F(MediaPreviewTest, APreviewElsewhereWaitsForATapAndEachIsFetchedOnceAcrossOpenings) {
    int serial = 0;
    for (const MediaRow& row : mediaRows()) {
        SCOPED_TRACE(row.name);
        const QString base = QStringLiteral("/files/media%1").arg(++serial);
        const Message foreign = row.message(elsewhere.url(base).toString());
        const Message ours = row.message(own.url(base).toString());
        const QString foreignPath = QUrl(row.previewUrl(*foreign)).path();
        const QString ownPath = QUrl(row.previewUrl(*ours)).path();
        servePicture(elsewhere, foreignPath);
        servePicture(own, ownPath);

        auto foreignRow = row.bind(foreign);
        auto ownRow = row.bind(ours);
        ASSERT_TRUE(waitFor([&] { return showsRed(row.view(ownRow.get())); }));
        EXPECT_FALSE(showsRed(row.view(foreignRow.get())));
        if (!row.animated) {
            // A table reload configures the row again: its picture stays, not a flash of nothing.
            ownRow->configChateMessageCell(ours, IndexPath::forRow(0, 0), 1, false);
            EXPECT_TRUE(showsRed(row.view(ownRow.get())));
        }
        EXPECT_TRUE(elsewhere.requestsFor(foreignPath).empty()) << "fetched without a tap";

        foreignRow->loadPreviewOnTap();
        ASSERT_TRUE(waitFor([&] { return showsRed(row.view(foreignRow.get())); }));
        EXPECT_EQ(elsewhere.requestsFor(foreignPath).size(), 1u);

        // The chat opened again in a new process: nothing of it in memory, all of it on the disk.
        foreignRow.reset();
        ownRow.reset();
        ImageLoader::resetShared();
        auto foreignAgain = row.bind(foreign);
        auto ownAgain = row.bind(ours);
        EXPECT_TRUE(waitFor([&] { return showsRed(row.view(foreignAgain.get())); }));
        EXPECT_TRUE(waitFor([&] { return showsRed(row.view(ownAgain.get())); }));
        EXPECT_EQ(elsewhere.requestsFor(foreignPath).size(), 1u);
        EXPECT_EQ(own.requestsFor(ownPath).size(), 1u);
    }
}

// A picture at another address that waits for its tap offers "点击加载" at once, without a
// spinner turning; a tap on it fetches the picture.
TEST_F(MediaPreviewTest, APictureElsewhereOffersToLoadAndItsTapFetchesIt) {
    const MediaRow row = mediaRows().at(1);
    const Message m = row.message(elsewhere.url(QStringLiteral("/files/offered")).toString());
    const QString path = QUrl(row.previewUrl(*m)).path();
    servePicture(elsewhere, path);
    auto cell = boundRow<WQMessageOfImageCell>(m);
    ASSERT_TRUE(
        waitFor([&] { return cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible(); }));
    EXPECT_FALSE(cell->loadIndicatorViewIfMade()->isAnimating());
    QTest::mouseClick(cell->loadFailLabelIfMade(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return showsRed(cell->msgImageView()); }));
    EXPECT_FALSE(cell->loadFailLabelIfMade()->isVisible());
    EXPECT_EQ(elsewhere.requestsFor(path).size(), 1u);
}

// What a faulty or hostile server answers for a preview is read within the preview's bound and
// the size its message states, and a trickle is stopped as a download is; nothing of a stopped
// one is kept, and an opening does not ask for it again (a tap does).
TEST_F(MediaPreviewTest, AHostileAnswerIsStoppedWithinItsBoundsAndOnlyATapAsksAgain) {
    VirtualTimeScope time;
    constexpr qint64 kEndless = 1LL << 40;
    const auto sized = [](qint64 bytes) { return HttpTestServer::Reply{200, {}, QByteArray(bytes, 'p')}; };
    struct Row {
        const char* name;
        Kind kind;
        qint64 statedSize;
        HttpTestServer::Reply reply;
        bool stalls;
        bool kept;
    };
    const Row rows[] = {
        {"a poster at its bound", Kind::Poster, 0, sized(WQMediaPreviewFetcher::kMaxPosterBytes), false,
         true},
        {"a poster past its bound", Kind::Poster, 0, sized(WQMediaPreviewFetcher::kMaxPosterBytes + 1), false,
         false},
        {"a poster without end", Kind::Poster, 0, {200, {}, "p", -1, false, kEndless, 0, true}, false, false},
        {"a poster far past the size its video states", Kind::Poster, 1000, sized(100 * 1024), false, false},
        {"a reduced copy at its bound", Kind::Thumbnail, 0, sized(WQMediaPreviewFetcher::kMaxThumbnailBytes),
         false, true},
        {"a reduced copy that says it never ends",
         Kind::Thumbnail,
         0,
         {200, {}, "p", -1, false, kEndless},
         false,
         false},
        {"a reduced copy that trickles",
         Kind::Thumbnail,
         0,
         {200, {}, "p", -1, false, 100000, 20},
         true,
         false},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/files/hostile%1.jpg").arg(++serial);
        own.on(path, [reply = row.reply](const HttpTestServer::Request&) { return reply; });
        const QUrl url = own.url(path);
        const int closedBefore = own.closedConnections();
        const int pendingBefore = Clock::pendingCount();
        std::optional<Outcome> outcome;
        WQMediaPreviewFetcher::shared().fetch(url, row.kind, row.statedSize, false, nullptr,
                                              [&outcome](Outcome answer) { outcome = answer; });
        if (row.stalls) {
            // Stopped by the download's watch, not by a bound, once the trickle has begun.
            ASSERT_TRUE(waitFor(
                [&] { return Clock::pendingCount() > pendingBefore && !own.requestsFor(path).empty(); }));
            EXPECT_FALSE(outcome.has_value());
            Clock::advance(RVHttpSession::kStallSeconds + 0.1);
        }
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        const QFileInfo cached(WQMediaPreviewFetcher::cachePath(url));
        if (row.kept) {
            EXPECT_EQ(*outcome, Outcome::Kept);
            EXPECT_EQ(cached.size(), row.reply.body.size());
            continue;
        }
        EXPECT_EQ(*outcome, Outcome::Failed);
        EXPECT_FALSE(cached.exists());
        if (row.reply.streamBytes > 0) {
            // The client let the connection go instead of reading on.
            EXPECT_TRUE(waitFor([&] { return own.closedConnections() > closedBefore; }));
        }
        ASSERT_EQ(own.requestsFor(path).size(), 1u);

        EXPECT_EQ(fetch(url, row.kind, row.statedSize, false), Outcome::Failed);
        if (!row.stalls) {
            EXPECT_EQ(fetch(url, row.kind, row.statedSize, true), Outcome::Failed);
            EXPECT_EQ(own.requestsFor(path).size(), 2u) << "the opening asked again, or the tap did not";
        }
    }
}

// Without a tap a picture goes no further than the platform server's own origin: a reduced copy
// the platform server sends elsewhere by a redirect, or one whose message names another program
// at another loopback address on the platform's port, waits for the tap with "点击加载" and
// nothing asked there; the tap follows it.
TEST_F(MediaPreviewTest, APictureLedAwayFromThePlatformServerWaitsForATap) {
    HttpTestServer alias(QHostAddress(QStringLiteral("127.0.0.2")), own.port());
    ASSERT_TRUE(alias.isListening());
    const MediaRow row = mediaRows().at(1);
    const Message moved = row.message(own.url(QStringLiteral("/files/moved")).toString());
    const QString movedPath = QUrl(row.previewUrl(*moved)).path();
    own.on(movedPath, [to = elsewhere.url(movedPath).toEncoded()](const HttpTestServer::Request&) {
        return HttpTestServer::Reply{302, {{"Location", to}}, {}};
    });
    servePicture(elsewhere, movedPath);
    const Message aliased = row.message(alias.url(QStringLiteral("/files/aliased")).toString());
    const QString aliasedPath = QUrl(row.previewUrl(*aliased)).path();
    servePicture(alias, aliasedPath);
    const struct {
        const char* name;
        Message message;
        HttpTestServer* away;
        QString path;
    } cases[] = {
        {"redirected elsewhere", moved, &elsewhere, movedPath},
        {"at another loopback address", aliased, &alias, aliasedPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fetch(QUrl(row.previewUrl(*c.message)), Kind::Thumbnail, c.message->filesize, false),
                  Outcome::WaitsForTap);
        auto cell = boundRow<WQMessageOfImageCell>(c.message);
        ASSERT_TRUE(
            waitFor([&] { return cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible(); }));
        EXPECT_TRUE(c.away->requestsFor(c.path).empty()) << "asked there without a tap";
        QTest::mouseClick(cell->loadFailLabelIfMade(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return showsRed(cell->msgImageView()); }));
        EXPECT_EQ(c.away->requestsFor(c.path).size(), 1u);
    }
}

// A picture the person tapped that is refused at a bound (of its answer, or of the pixels its
// file states) goes back to "点击加载" and says why, over the chat and to a screen reader on
// "点击加载".
TEST_F(MediaPreviewTest, ATappedPictureRefusedAtItsBoundSaysWhy) {
    const MediaRow row = mediaRows().at(1);
    // A few kilobytes that state 12,000 x 12,000 pixels.
    QImage huge(12000, 12000, QImage::Format_Mono);
    huge.fill(0);
    QByteArray bomb;
    QBuffer buffer(&bomb);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(huge.save(&buffer, "PNG"));
    huge = QImage();
    const struct {
        const char* file;
        std::optional<HttpTestServer::Reply> reply; // none: a redirect to itself
        QString said;
    } rows[] = {
        {"/files/pixel-bomb", HttpTestServer::Reply{200, {}, bomb}, ImageLoader::kTooLargeText},
        {"/files/past-its-bound",
         HttpTestServer::Reply{200, {}, QByteArray(WQMediaPreviewFetcher::kMaxThumbnailBytes + 1, 'p')},
         RVStoppedDownload::kLargerThanStatedText},
        {"/files/without-end", HttpTestServer::Reply{200, {}, "p", -1, false, 1LL << 40, 0, true},
         RVStoppedDownload::kLargerThanStatedText},
        {"/files/round-in-circles", std::nullopt, RVStoppedDownload::kRedirectRefusedText},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const Message m = row.message(elsewhere.url(QString::fromUtf8(r.file)).toString());
        const QString path = QUrl(row.previewUrl(*m)).path();
        const HttpTestServer::Reply reply =
            r.reply.value_or(HttpTestServer::Reply{302, {{"Location", path.toUtf8()}}, {}});
        elsewhere.on(path, [reply](const HttpTestServer::Request&) { return reply; });
        auto cell = boundRow<WQMessageOfImageCell>(m);
        ASSERT_TRUE(
            waitFor([&] { return cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible(); }));
        EXPECT_EQ(ProgressHUD::HUDForView(cell->window()), nullptr) << "a reason before any tap";
        QTest::mouseClick(cell->loadFailLabelIfMade(), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            const ProgressHUD* hud = ProgressHUD::HUDForView(cell->window());
            return hud && (hud->label()->text() + hud->detailsLabel()->text()).contains(r.said);
        }));
        EXPECT_TRUE(cell->loadFailLabelIfMade()->isVisible());
        EXPECT_EQ(cell->loadFailLabelIfMade()->accessibleDescription(), r.said);
        EXPECT_FALSE(showsRed(cell->msgImageView()));
    }
}
