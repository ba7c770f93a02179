/*
 * Checks the picture row of a chat in both directions: the percent and shadow over a picture being
 * sent, and the loading, failing and loading again of a received one. Upload tests feed the row
 * through its configure call and setProgress, then read the label, the shadow's height and the
 * step count. Download tests use a saved file, an address that refuses connections, or a local
 * server whose file turns up late. The progress views are made only when needed, so a null pointer
 * is itself a result here.
 */
#include "MediaBubbleFixture.h"

#include "Clock.h"
#include "PlatformServer.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "WQMessageOfImageCell.h"
#include "WQStretchableImageView.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace bubbles_test;
using testing_support::processEvents;
using testing_support::waitFor;

namespace {

// An empty address stands for a picture not uploaded yet. Together with the status it decides what
// the row shows.
Message myPicture(quint64 status, const QString& fileurl = {}) {
    auto m = mediaMessage(3, true, 600, 400);
    m->filename = QStringLiteral("beach.jpg");
    m->status = status;
    m->fileurl = fileurl;
    return m;
}

// The shadow's share of the picture's height, as laid out.
double shadowShare(WQMessageOfImageCell& cell) {
    // Pending layout has to run first, or the heights would be those from before the last progress
    // change. The shadow must exist, so callers use this only on rows with upload progress.
    processEvents();
    return double(cell.progressShadowViewIfMade()->height()) / cell.msgImageView()->height();
}

// A missing label gives an empty string, which compares equal to the empty percent in the state
// table.
QString percentText(const WQMessageOfImageCell& cell) {
    return cell.progressLabelIfMade() ? cell.progressLabelIfMade()->text() : QString();
}

} // namespace

class ImageBubbleTest : public BubbleTest {};

TEST_F(ImageBubbleTest, UploadDisplayFollowsTheSendState) {
    struct StateCase {
        const char* what;
        quint64 status;
        QString fileurl;
        QString percent; // empty: no percent label at all
        bool percentShown;
        QString stateText;
    };
    const QString url = QStringLiteral("http://127.0.0.1:1/files/beach.jpg");
    // The address decides the percent: status 2 shows 99% with one and 0% without. A queued
    // picture without an address has its label made but hidden, hence the separate percentShown
    // column.
    const StateCase cases[] = {
        {"sending, uploaded", 2, url, "99%", true, "发送中"},
        {"sending, waiting for its upload", 2, {}, "0%", true, "发送中"},
        {"queued, uploaded", 3, url, "99%", true, "排队"},
        {"queued behind another upload", 3, {}, "0%", false, "排队"},
        {"sent", 0, url, {}, false, {}},
        {"failed", 1, {}, {}, false, {}},
    };
    for (const StateCase& c : cases) {
        auto cell = boundRow<WQMessageOfImageCell>(myPicture(c.status, c.fileurl));
        EXPECT_EQ(percentText(*cell), c.percent) << c.what;
        // Without a percent neither the shadow nor the state text may exist, and the checks
        // further down would dereference null pointers, so the case ends here.
        if (c.percent.isEmpty()) {
            EXPECT_EQ(cell->progressShadowViewIfMade(), nullptr) << c.what;
            EXPECT_EQ(cell->sendStatusLabelIfMade(), nullptr) << c.what;
            continue;
        }
        EXPECT_EQ(cell->progressLabelIfMade()->isVisible(), c.percentShown) << c.what;
        EXPECT_EQ(cell->sendStatusLabelIfMade()->text(), c.stateText) << c.what;
        // The shadow covers what is still to be sent: 99% leaves 0.01 of the height, 0% leaves all
        // of it. The tolerance absorbs rounding to whole pixels.
        EXPECT_NEAR(shadowShare(*cell), c.percent == "99%" ? 0.01 : 1.0, 0.02) << c.what;
    }
}

TEST_F(ImageBubbleTest, PercentClimbsToNinetyNineAndWaitsThereForTheServer) {
    VirtualTimeScope time;
    auto m = myPicture(2);
    auto cell = boundRow<WQMessageOfImageCell>(m);
    ASSERT_EQ(percentText(*cell), "0%");

    // The upload reports 30 %: the percent climbs one step every 16 ms.
    cell->setProgress(0.3, true);
    EXPECT_EQ(percentText(*cell), "0%") << "an animated call changes nothing at once";
    // Ten steps of 16 ms make 0.16 s. The extra millisecond keeps floating-point rounding from
    // leaving the tenth step just out of reach.
    Clock::advance(WQMessageOfImageCell::kShadowStepSeconds * 10 + 0.001);
    EXPECT_EQ(cell->currentPercentCount(), 10);
    // One second has room for about 62 steps, but only 20 are left from 10 to 30, so this also
    // shows that the count stops at its target.
    Clock::advance(1.0);
    EXPECT_EQ(percentText(*cell), "30%");

    // The upload ends and the message begins sending: 0.99, animated.
    cell->setProgress(0.99, true);
    int highest = cell->currentPercentCount();
    // Going from 30 to 99 takes 69 steps, so the remaining 531 or so check that the count stays at
    // 99. Testing after every step would catch a brief overshoot or drop that the final value
    // hides.
    for (int step = 0; step < 600; ++step) { // ten seconds with no answer from the server
        Clock::advance(WQMessageOfImageCell::kShadowStepSeconds);
        ASSERT_LE(cell->currentPercentCount(), 99);
        ASSERT_GE(cell->currentPercentCount(), highest) << "the percent never goes back";
        highest = cell->currentPercentCount();
    }
    EXPECT_EQ(percentText(*cell), "99%");
    EXPECT_NEAR(shadowShare(*cell), 0.01, 0.02);

    // Late or repeated reports never lower it.
    cell->setProgress(0.5, false);
    cell->setProgress(0.98, true);
    // An animated call changes nothing at once, so time has to pass before the unchanged text
    // proves anything.
    Clock::advance(1.0);
    EXPECT_EQ(percentText(*cell), "99%");

    // The server answers: the row is configured as sent and every upload element goes.
    m->status = 0;
    m->fileurl = QStringLiteral("http://127.0.0.1:1/files/beach.jpg");
    // The new status and address take effect through this second configure of the same row, which
    // also sets the step count back to 0.
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_EQ(cell->progressLabelIfMade(), nullptr);
    EXPECT_EQ(cell->progressShadowViewIfMade(), nullptr);
    EXPECT_EQ(cell->currentPercentCount(), 0);
    EXPECT_FALSE(cell->isShadowAnimating());
}

TEST_F(ImageBubbleTest, ProgressEdgesNeverShowMoreThanAHundred) {
    auto cell = boundRow<WQMessageOfImageCell>(myPicture(2));
    cell->setProgress(0.6, false);
    cell->setProgress(0.5, false);
    EXPECT_EQ(percentText(*cell), "60%") << "a lower value changes nothing";
    // Zero is the one lower value that is accepted: it takes the row from 60% back to 0% and the
    // shadow back to full height.
    cell->setProgress(0.0, false);
    EXPECT_EQ(percentText(*cell), "0%") << "0 always passes";
    EXPECT_NEAR(shadowShare(*cell), 1.0, 0.01);
    // 0.29 * 100 is 28.999999999999996 in a double, and cutting off the fraction leaves 28.
    cell->setProgress(0.29, false);
    EXPECT_EQ(percentText(*cell), "28%") << "truncated as doubles have it";
    cell->setProgress(1.7, false);
    EXPECT_EQ(percentText(*cell), "100%");
    EXPECT_EQ(shadowShare(*cell), 0.0);
    // Past 100 the share stays at 0, where 1 - 130 / 100 would give a negative height of -0.3.
    EXPECT_EQ(WQMessageOfImageCell::shadowFactor(130), 0.0f);
}

TEST_F(ImageBubbleTest, ACachedPictureShowsAtOnceWithoutTheNetwork) {
    auto m = mediaMessage(3, false, 1000, 500);
    m->fileurl = QStringLiteral("http://127.0.0.1:1/files/sunset_960x960.jpg");
    // The saved file has the same name as the last part of the message's address, which is how the
    // row can find it.
    writePicture(RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename("sunset_960x960.jpg"),
                 Qt::red);
    auto cell = boundRow<WQMessageOfImageCell>(m);
    EXPECT_FALSE(cell->msgImageView()->image().isNull());
    EXPECT_EQ(cell->loadIndicatorViewIfMade(), nullptr) << "no spinner for a cached picture";
    // Showing the picture also puts a thumbnail into the shared cache under the message's guid.
    EXPECT_FALSE(RVChatCache::shared().thumbnailForCell(m->guid).isNull());
    EXPECT_TRUE(cell->messageBackgroudView()->image().isNull()) << "a picture shows no bubble art";
    // The bubble is the media size's width + 10 and sits 5 from the avatar.
    processEvents();
    // A picture of 1000 x 500 is laid out 187 wide, so the bubble is 197.
    EXPECT_EQ(cell->messageBackgroudView()->width(), 187 + 10);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the edge
    // before the gap of 5.
    EXPECT_EQ(cell->messageBackgroudView()->x(), cell->avatorView()->geometry().right() + 1 + 5);
}

TEST_F(ImageBubbleTest, AFailedLoadOffersToLoadAgain) {
    auto m = mediaMessage(3, false);
    m->fileurl = QStringLiteral("http://127.0.0.1:1/files/gone.jpg");
    auto cell = boundRow<WQMessageOfImageCell>(m);
    ASSERT_NE(cell->loadIndicatorViewIfMade(), nullptr);
    // The label is created only once a load fails, so the pointer is tested before its visibility.
    const auto failShown = [&] {
        return cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible();
    };
    // The refused connection may already have failed while the row was bound.
    EXPECT_TRUE(cell->loadIndicatorViewIfMade()->isAnimating() || failShown());
    ASSERT_TRUE(waitFor(failShown));
    EXPECT_EQ(cell->loadFailLabelIfMade()->text(), "点击加载");
    EXPECT_FALSE(cell->loadIndicatorViewIfMade()->isAnimating());
    // A failed load must leave no thumbnail behind for this message.
    EXPECT_TRUE(RVChatCache::shared().thumbnailForCell(m->guid).isNull());

    // A configure again keeps the label; only a tap (or reuse) takes it away and loads again.
    cell->configChateMessageCell(m, IndexPath::forRow(0, 0), 1, false);
    EXPECT_TRUE(cell->loadFailLabelIfMade()->isVisible());
    QTest::mouseClick(cell->loadFailLabelIfMade(), Qt::LeftButton);
    // mouseClick delivers its events directly, so the label is checked before the new attempt has
    // been waited for.
    EXPECT_FALSE(cell->loadFailLabelIfMade()->isVisible());
    // The tap loads again: the same address fails again and the label comes back.
    EXPECT_TRUE(waitFor([&] { return cell->loadFailLabelIfMade()->isVisible(); }));

    // Reuse removes the label altogether, whereas the tap above only hides it.
    cell->prepareForReuse();
    EXPECT_EQ(cell->loadFailLabelIfMade(), nullptr);
}

TEST_F(ImageBubbleTest, TappingToLoadAgainFetchesThePictureAnew) {
    testing_support::ServerHarness server;
    const QDir files(server.server().context().filesDir);
    QDir().mkpath(files.path());
    auto m = mediaMessage(3, false, 600, 400);
    m->fileurl = server.baseUrl().toString() + QStringLiteral("/files/late.jpg");
    auto cell = boundRow<WQMessageOfImageCell>(m);
    // The file does not exist yet, so the first request has to fail. Waiting for that makes sure
    // the picture written below can only be found by the second request.
    ASSERT_TRUE(
        waitFor([&] { return cell->loadFailLabelIfMade() && cell->loadFailLabelIfMade()->isVisible(); }));

    // The picture is there now: the tap asks the server again and shows it.
    writePicture(files.filePath(QStringLiteral("late.jpg")), Qt::blue);
    QTest::mouseClick(cell->loadFailLabelIfMade(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !cell->msgImageView()->image().isNull(); }));
    EXPECT_FALSE(cell->loadFailLabelIfMade()->isVisible());
    const QColor shown =
        cell->msgImageView()->image().pixelColor(cell->msgImageView()->image().rect().center());
    // The file is pure blue, and the limits leave room for small colour shifts on the way to the
    // view.
    EXPECT_GT(shown.blue(), 200);
    EXPECT_LT(shown.red(), 60);
}
