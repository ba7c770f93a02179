/*
 * Checks how a video bubble shows its upload and where its poster comes from. Rows are bound to
 * messages whose status, URL and file path select the state, and the ring, pie, label and play
 * icon are then read through getters that return null while an element doesn't exist. Upload
 * progress reaches the cell through setProgress, while a changed message takes effect at the next
 * configChateMessageCell. The poster tests put real files in the current user's directories before
 * binding, because the bind is what looks for them.
 */
#include "MediaBubbleFixture.h"

#include "Clock.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVRoundAnimationView.h"
#include "SBPieChartView.h"
#include "TestMedia.h"
#include "UIImageView.h"
#include "WQMessageOfVideoCell.h"
#include "WQStretchableImageView.h"

#include <QFile>
#include <QLabel>

using namespace bubbles_test;
using testing_support::processEvents;

namespace {

// The tests below use status 0 for sent, 1 for failed, 2 for sending and 3 for queued. A non-empty
// fileurl on an unsent message means that the upload itself is done.
Message myVideo(quint64 status, const QString& fileurl = {}) {
    auto m = mediaMessage(8, true, 640, 480);
    m->filename = QStringLiteral("clip.mp4");
    m->status = status;
    m->fileurl = fileurl;
    return m;
}

// Gives -1 when there is no pie, a value no progress here takes, so a missing pie can't be
// mistaken for one standing at 0.
double pieShows(const WQMessageOfVideoCell& cell) {
    return cell.indicatorViewIfMade() ? cell.indicatorViewIfMade()->downloadBytes() : -1;
}

} // namespace

class VideoBubbleTest : public BubbleTest {};

TEST_F(VideoBubbleTest, ThePieStopsAtNinetyPercentUntilTheMessageIsSent) {
    auto m = myVideo(2);
    auto cell = boundRow<WQMessageOfVideoCell>(m);
    ASSERT_NE(cell->roundAnimationViewIfMade(), nullptr) << "nothing known of the upload yet: the ring";
    EXPECT_EQ(cell->indicatorViewIfMade(), nullptr);

    // The cell keeps two values: progress() takes 0.3, ignores the lower 0.2 and then takes 0.95,
    // while the pie is held at kPieCap.
    cell->setProgress(0.3, true);
    cell->setProgress(0.2, true);
    EXPECT_DOUBLE_EQ(cell->progress(), 0.3) << "the pie never goes back";
    cell->setProgress(0.95, true);
    EXPECT_DOUBLE_EQ(cell->progress(), 0.95);
    EXPECT_DOUBLE_EQ(pieShows(*cell), WQMessageOfVideoCell::kPieCap);
    // Progress above 1 isn't cut down on the way in: the pie still shows the cap here, but 1.4 is
    // stored and appears after the next configure.
    cell->setProgress(1.4, true);
    EXPECT_DOUBLE_EQ(pieShows(*cell), WQMessageOfVideoCell::kPieCap);

    // A configure after that (no URL, not uploading) shows the progress itself, without the ring.
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(cell->roundAnimationViewIfMade(), nullptr);
    EXPECT_DOUBLE_EQ(pieShows(*cell), 1.4);

    // Sent: the play icon is back and every upload element is gone.
    m->status = 0;
    // The same cell is bound again, so this also covers taking away elements made for the earlier
    // state, which a fresh row wouldn't.
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(cell->indicatorViewIfMade(), nullptr);
    EXPECT_EQ(cell->roundAnimationViewIfMade(), nullptr);
    EXPECT_EQ(cell->sendStatusLabelIfMade(), nullptr);
    EXPECT_TRUE(cell->playImageView()->isVisible());
}

TEST_F(VideoBubbleTest, SendStatesShowRingPieAndLabel) {
    struct StateCase {
        const char* what;
        quint64 status;
        QString fileurl;
        bool ring;
        double pie; // -1: no pie
        QString label;
    };
    const QString url = QStringLiteral("http://127.0.0.1:1/files/clip.mp4");
    // A sending video with a URL shows the pie at its cap though setProgress was never called.
    // Without a URL, sending and queued videos show the ring. A queued video with a URL gets
    // neither, and a failed one has no upload element at all.
    const StateCase cases[] = {
        {"sending, uploaded", 2, url, false, WQMessageOfVideoCell::kPieCap, "发送中"},
        {"sending, waiting", 2, {}, true, -1, "发送中"},
        {"queued, uploaded: left as they were", 3, url, false, -1, "排队"},
        {"queued, waiting", 3, {}, true, -1, "排队"},
        {"failed", 1, {}, false, -1, {}},
    };
    for (const StateCase& c : cases) {
        // A new row per case, so no ring, pie or label is carried over from the case before.
        auto cell = boundRow<WQMessageOfVideoCell>(myVideo(c.status, c.fileurl));
        EXPECT_EQ(cell->roundAnimationViewIfMade() != nullptr, c.ring) << c.what;
        EXPECT_DOUBLE_EQ(pieShows(*cell), c.pie) << c.what;
        // A missing label is read as an empty string, which matches the empty label expected for
        // the failed video.
        EXPECT_EQ(cell->sendStatusLabelIfMade() ? cell->sendStatusLabelIfMade()->text() : QString(), c.label)
            << c.what;
        // The play icon and the status label exclude each other: the icon is visible exactly when
        // no label is expected.
        EXPECT_EQ(cell->playImageView()->isVisible(), c.label.isEmpty()) << c.what;
    }
    // A queued video gets no pie from progress either.
    auto queued = boundRow<WQMessageOfVideoCell>(myVideo(3));
    queued->setProgress(0.5, true);
    EXPECT_EQ(queued->indicatorViewIfMade(), nullptr);
}

TEST_F(VideoBubbleTest, TheRingTurnsOncePerSecondOnTheClock) {
    // The virtual clock has to be in place before the row is bound, since the bind starts the ring
    // and the turn is measured from there.
    VirtualTimeScope time;
    auto cell = boundRow<WQMessageOfVideoCell>(myVideo(2));
    RVRoundAnimationView* ring = cell->roundAnimationViewIfMade();
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isStarted());
    EXPECT_DOUBLE_EQ(ring->configure().strokeEnd, 0.8);
    Clock::advance(0.25);
    // A quarter of a second is a quarter turn. The tolerance of 6 degrees is what the ring covers
    // in a sixtieth of a second (360 / 60).
    EXPECT_NEAR(ring->rotation(), 90, 6);
    Clock::advance(0.75);
    // After a full second the angle may lie just past 0 or just short of 360, so the distance to
    // the nearer end is taken: 358 gives min(358, 2) = 2.
    EXPECT_LT(std::min(ring->rotation(), 360 - ring->rotation()), 6);
}

TEST_F(VideoBubbleTest, PosterComesFromTheSavedPictureThenTheFileThenTheServer) {
    // A saved poster: the ".mp4" of the name becomes ".PNG".
    auto saved = myVideo(0);
    saved->filename = QStringLiteral("saved.mp4");
    // The picture must be on disk before the row is bound. Its plain green makes it recognisable
    // from a single pixel.
    writePicture(RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser() + "/saved.PNG", Qt::green);
    auto savedRow = boundRow<WQMessageOfVideoCell>(saved);
    EXPECT_EQ(savedRow->videoImageView()->image().pixelColor(1, 1), QColor(Qt::green));
    EXPECT_TRUE(savedRow->videoImageView()->imageURL().isEmpty()) << "no network";

    // A local video: its frame at 0.1 s.
    const QString path = RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + "/local.mkv";
    ASSERT_TRUE(test_media::writeVideo(path, QSize(160, 120), 12, false));
    auto local = myVideo(0);
    local->filename = QStringLiteral("local.mkv");
    local->setFilepath(path);
    auto localRow = boundRow<WQMessageOfVideoCell>(local);
    EXPECT_EQ(localRow->videoImageView()->image().size(), QSize(160, 120));
    // The bind also leaves the extracted frame in the shared cache under the message's guid.
    EXPECT_FALSE(RVChatCache::shared().thumbnailForCell(local->guid).isNull());

    // A local file with no frame leaves the poster empty and asks no server.
    const QString broken = RVFileManagerHelper::videoDirectoryPathOfCurrentUser() + "/broken.mp4";
    QFile junk(broken);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists but holds nothing that decodes as a video. The message gets a URL as well,
    // so the empty imageURL below shows that a local file rules the server out even when it yields
    // no picture.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    auto noFrame = myVideo(0, QStringLiteral("http://127.0.0.1:1/files/broken.mp4"));
    noFrame->filename = QStringLiteral("broken.mp4");
    noFrame->setFilepath(broken);
    auto noFrameRow = boundRow<WQMessageOfVideoCell>(noFrame);
    EXPECT_TRUE(noFrameRow->videoImageView()->image().isNull());
    EXPECT_TRUE(noFrameRow->videoImageView()->imageURL().isEmpty());

    // Otherwise the server's poster at the bubble's size (MediaPreviewTest), which an address
    // other than the platform server's is not asked for until a tap.
    auto remote = mediaMessage(8, false, 0, 0);
    remote->fileurl = QStringLiteral("http://127.0.0.1:1/files/v.mp4");
    auto remoteRow = boundRow<WQMessageOfVideoCell>(remote);
    EXPECT_TRUE(remoteRow->videoImageView()->image().isNull());
    EXPECT_TRUE(remoteRow->videoImageView()->imageURL().isEmpty());
}

TEST_F(VideoBubbleTest, ThePosterKeepsItsProportionsInsideTheRow) {
    auto m = mediaMessage(8, false, 640, 480);
    auto cell = boundRow<WQMessageOfVideoCell>(m);
    // Lets pending layout finish before any geometry is read.
    processEvents();
    const int rowHeight = cell->height();
    // The poster's geometry is relative to the bubble, so the bubble's position is added to get
    // row coordinates that can be compared with the row's height.
    const QRect poster = cell->videoImageView()->geometry().translated(cell->messageBackgroudView()->pos());
    EXPECT_LE(poster.bottom(), rowHeight) << "the poster stays inside its row";
    // Aspect fill scales both sides by one factor and crops the overflow, so the picture is never
    // stretched.
    EXPECT_EQ(cell->videoImageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
}
