// The picker's previews as a person uses them: the full-screen preview opened from the grid (pages,
// numbers, bars, the edit rule, full size, sending), its pages (fitting and zooming, cloud fetches
// with the circle, GIFs and videos), the recent-photo mode's own export, and the chosen-photos
// preview with its deletions.
#include "AnimatedImageView.h"
#include "ClipPlayer.h"
#include "ImageDataType.h"
#include "RVButton.h"
#include "RVCircleProgressView.h"
#include "RVCustomNavigationView.h"
#include "RVFileManagerHelper.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPreviewCell.h"
#include "RVPhotoPickerPreviewVC.h"
#include "RVPhotoPickerPreviewVCDelegate.h"
#include "RVPhotoPickerScreens.h"
#include "RVPhotoPreviewChooseController.h"
#include "RVPhotoPreviewPages.h"
#include "RVPopScaleView.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertAction.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "UserDefaults.h"

#include "PickerTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace testing_support;
using namespace picker_test;

namespace {

// What a preview without the grid tells its opener.
class PreviewListener : public RVPhotoPickerPreviewVCDelegate {
public:
    // Sends are counted rather than flagged, so a test can prove that one tap reports exactly
    // once.
    void photoPickerPreviewDidClickSendBtn() override { ++sends; }
    // Items are kept by pointer in the order they arrive, so comparing the list with one item
    // checks both that the same object came back and that it was reported once.
    void photoPickerPreviewDownLoadICloudAssetCompletePhoto(const RVPhotoItemPtr& item) override {
        fetched << item;
    }
    int sends = 0;
    QList<RVPhotoItemPtr> fetched;
};

// Offers two ways into the preview: a test can open it through the grid, or pushPreview() can put
// it on a bare stack. The swipe and tap helpers end in settle(), so the checks that follow read
// the state after the animation.
class PickerPreview : public PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        RVPhotoPickerPreviewVC::registerScreen();
    }

    // The id has to name an asset of the library that makeLibrary() set up, because the asset is
    // dereferenced straight after the check. The type is the caller's word and is not read from
    // the asset: a GIF or a video must be asked for as such.
    RVPhotoItemPtr libraryItem(const QString& id, unsigned type = RVPhotoItem::kPhoto) {
        const auto asset = PhotoLibrary::shared().fetchAsset(id);
        EXPECT_TRUE(asset) << id.toStdString();
        auto item = RVPhotoItem::photoModelWithPHAsset(*asset);
        item->type = type;
        // Only a video gets the video subtype; a GIF keeps the photo subtype and is told apart by
        // its type.
        item->subType = type == RVPhotoItem::kVideo ? RVPhotoItem::kSubTypeVideo : RVPhotoItem::kSubTypePhoto;
        // The cloud flag comes from the asset, which lets the cloud test wait for it to turn false
        // once the picture is fetched.
        item->isICloud = asset->cloudOnly;
        return item;
    }

    // A preview pushed on a plain stack, as the composer pushes its one-photo preview.
    RVPhotoPickerPreviewVC* pushPreview(const QList<RVPhotoItemPtr>& items,
                                        std::shared_ptr<RVPhotoPickerConfig> config, bool topPhoto,
                                        RVPhotoPickerPreviewVCDelegate* delegate = nullptr) {
        // Assigning a new window destroys the one held before, so a test may call this in a loop,
        // as the recent-photo export does.
        window = std::make_unique<UIWindow>();
        auto* root = new UIViewController;
        auto* stack = new RVNavigationController(root);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        auto manager = std::make_shared<RVPhotoPickerManager>();
        manager->setConfiguration(std::move(config));
        // Every item is picked before the preview opens, so the selection and the pages start out
        // as the same list in the same order.
        for (const auto& item : items) {
            manager->selectedListAddPhotoModel(item);
        }
        auto* preview = new RVPhotoPickerPreviewVC;
        // Delegate, pages, manager, index and mode are all set before the push, so the screen has
        // everything it needs when it comes up.
        preview->setDelegate(delegate);
        preview->setModelArray(items);
        preview->setManager(manager);
        preview->setCurrentModelIndex(0);
        preview->setIsTopPhotoPreview(topPhoto);
        stack->pushViewController(preview, true);
        settle();
        return preview;
    }

    static QString title(RVPhotoPickerPreviewVC* preview) { return preview->topBar()->titleLabel()->text(); }
    // The drag covers 240 points, more than half of the 395 points from one page to the next
    // (197.5), so the nearest page is the neighbour.
    void swipeToNext(RVPhotoPickerPreviewVC* preview) {
        swipe(preview->collectionView(), 300, 60);
        settle();
    }
    void swipeToPrevious(RVPhotoPickerPreviewVC* preview) {
        swipe(preview->collectionView(), 60, 300);
        settle();
    }
    // A single tap on the page: the tap waits for a second tap that does not come.
    void tapPage(RVPhotoPickerPreviewCell* cell) {
        // The widget under the middle of the page receives the click, at its own point (20, 20).
        // The 0.6 seconds afterwards have to outlast the wait for a second tap, or the checks
        // would run before the bars react.
        QTest::mouseClick(cell->scrollView()->contentView()->childAt(cell->rect().center()), Qt::LeftButton,
                          {}, QPoint(20, 20));
        settle(0.6);
    }
};

std::shared_ptr<RVPhotoPickerConfig> photoOptions() {
    auto config = composerOptions();
    config->setBadgeNumColor(Qt::black);
    config->setBadgeNumDisableColor(Qt::darkGray);
    return config;
}

} // namespace

// The offset is divided by the page step, rounded, and then held within the list. With a step of
// 395, 197 gives 0.499 and stays on page 0, while 198 gives 0.501 and turns to page 1. 2000 rounds
// to 5 and is held at 2, the last of three; -300 is held at 0. An empty list gives 0, not -1.
TEST(PreviewPages, AnOffsetTurnsToTheNearestPageWithinTheList) {
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX()); // a page and its gap: 375 + 20 points
    struct Case {
        double offsetX;
        int count;
        int page;
    };
    const Case cases[] = {
        {0, 3, 0},    {197, 3, 0},  {198, 3, 1}, {395, 3, 1}, {790, 3, 2},
        {2000, 3, 2}, {-300, 3, 0}, {400, 0, 0}, {400, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RVPhotoPreviewPages::pageIndexForOffset(c.offsetX, c.count), c.page)
            << c.offsetX << " of " << c.count;
    }
}

// The fill is judged by four sample points, one inside each quarter of the circle, so the
// direction and the starting angle are both tested without comparing pixels.
TEST(CircleProgress, ThePieFillsClockwiseFromTwelveAndTheCrossReplacesIt) {
    RVCircleProgressView view(QPoint(7, 9), nullptr);
    // The caller gives only the origin; the view brings its own size of 50 by 50. That puts the
    // centre at (25, 25) in the view's own coordinates, wherever it is placed.
    EXPECT_EQ(view.geometry(), QRect(7, 9, 50, 50));
    const QPointF centre(25, 25);
    // y grows downwards, so -8 is above the centre. A quarter turn from twelve o'clock clockwise
    // covers this point first, then the lower right, lower left and upper left.
    const QPointF upperRight = centre + QPointF(8, -8);
    const QPointF lowerRight = centre + QPointF(8, 8);
    const QPointF lowerLeft = centre + QPointF(-8, 8);
    const QPointF upperLeft = centre + QPointF(-8, -8);
    struct Case {
        double progress;
        std::array<bool, 4> filled; // upper right, lower right, lower left, upper left
    };
    for (const Case& c : {Case{0, {false, false, false, false}}, Case{0.25, {true, false, false, false}},
                          Case{0.5, {true, true, false, false}}, Case{0.75, {true, true, true, false}},
                          Case{1, {true, true, true, true}}}) {
        view.setProgress(c.progress);
        // The path is built from the progress read back from the view, so a setter that failed to
        // store the value would show here too.
        const QPainterPath pie = view.pathForProgress(view.progress());
        const std::array<bool, 4> filled{pie.contains(upperRight), pie.contains(lowerRight),
                                         pie.contains(lowerLeft), pie.contains(upperLeft)};
        EXPECT_EQ(filled, c.filled) << c.progress;
        // The pie stays inside the ring.
        EXPECT_LE(pie.boundingRect().width(), 45.01);
    }
    view.showError();
    EXPECT_TRUE(view.isShowingError());
    const QPainterPath cross = view.errorPath();
    // A point 12 straight below the centre is inside the cross and one on the lower right diagonal
    // is not, so the path has an arm on the vertical axis there.
    EXPECT_TRUE(cross.contains(centre + QPointF(0, 12)));
    EXPECT_FALSE(cross.contains(centre + QPointF(10, 10)));
    // New progress clears the error state, so a fetch that is tried again shows the pie and not
    // the old cross.
    view.setProgress(0.5);
    EXPECT_FALSE(view.isShowingError());
}

TEST_F(PickerPreview, PagesFitThePictureAndDoubleTapZoomsToTheMaximumAndBack) {
    makeLibrary();
    // The picture is fitted whole into the page: 4000 x 1000 takes the full width of 375 and a
    // height of 93.75. The long one, 300 x 3000, is bound by the height: 812 high and 81.2 wide.
    // Its maximum is the scale that fills the width, 375 / 81.2 = 4.62, plus 0.5, where the others
    // stop at 2.5. A size with a zero in it falls back to the whole page.
    struct Case {
        const char* name;
        QSizeF size;
        QSizeF fitted;
        double maximum;
    };
    // A 375 x 812 page.
    const Case cases[] = {
        {"panorama", {4000, 1000}, {375, 93.75}, 2.5},        {"ordinary", {4000, 3000}, {375, 281.25}, 2.5},
        {"long", {300, 3000}, {81.2, 812}, 375 / 81.2 + 0.5}, {"no size", {0, 0}, {375, 812}, 2.5},
        {"zero height", {300, 0}, {375, 812}, 2.5},
    };
    for (const Case& c : cases) {
        // A new cell for each case, so no zoom or fit is carried over from the case before.
        RVPhotoPickerPreviewCell cell;
        // The size has to be set before the model, because the fit is worked out against the page.
        cell.resize(375, 812);
        cell.show();
        auto item = std::make_shared<RVPhotoItem>();
        item->setImageSize(c.size);
        // The picture is 40 x 30 whatever the case says, which proves that the fit follows the
        // item's stated size and not the pixels at hand.
        item->previewPhoto = QImage(40, 30, QImage::Format_RGB32);
        item->previewPhoto.fill(Qt::red);
        cell.setModel(item);
        EXPECT_NEAR(cell.fittedImageSize().width(), c.fitted.width(), 0.01) << c.name;
        EXPECT_NEAR(cell.fittedImageSize().height(), c.fitted.height(), 0.01) << c.name;
        EXPECT_NEAR(cell.maximumZoomScale(), c.maximum, 0.001) << c.name;
        EXPECT_TRUE(item->tempImage.isNull());
        // The point lies near the corner, outside a panorama fitted in the middle of the page, so
        // the widget found there is one that takes taps beyond the picture as well.
        QWidget* tapView = cell.scrollView()->contentView()->childAt(QPoint(2, 2));
        ASSERT_TRUE(tapView) << c.name;
        const QPoint middle = cell.imageView()->geometry().center();
        // Two clicks with no settle() between them count as a double tap. They land on the middle
        // of the picture.
        QTest::mouseClick(tapView, Qt::LeftButton, {}, middle);
        QTest::mouseClick(tapView, Qt::LeftButton, {}, middle);
        settle(0.5);
        EXPECT_NEAR(cell.zoomScale(), c.maximum, 0.001) << c.name;
        // The widget is looked up again because zooming changes the content. The second double tap
        // goes near the corner: leaving the zoom does not depend on hitting a certain spot.
        QWidget* zoomedTapView = cell.scrollView()->contentView()->childAt(QPoint(2, 2));
        QTest::mouseClick(zoomedTapView, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(zoomedTapView, Qt::LeftButton, {}, QPoint(5, 5));
        settle(0.5);
        EXPECT_DOUBLE_EQ(cell.zoomScale(), 1.0) << c.name;
    }

    // The full-size request of a long picture covers 1.5 pages; of another 2.5 times its fit.
    RVPhotoPickerPreviewCell cell;
    cell.resize(375, 812);
    auto longItem = libraryItem("long");
    cell.setModel(longItem);
    cell.requestHDImage();
    // For the 375 x 812 page that makes 562.5 x 1218.
    EXPECT_EQ(cell.lastHDTargetSize(), QSizeF(375 * 1.5, 812 * 1.5));
    auto png = libraryItem("png");
    cell.setModel(png);
    cell.requestHDImage();
    EXPECT_EQ(cell.lastHDTargetSize(), png->endImageSize() * 2.5);
    // The request is answered later. The library's png is 200 pixels wide, so that width tells the
    // full picture from a smaller one shown meanwhile.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return cell.imageView()->image().width() >= 200;
    }));
}

// One long walk in which each step starts from the selection the last one left, so the steps
// cannot be reordered. It runs once per device profile, and each round must leave nothing behind
// for the next.
TEST_F(PickerPreview, FromTheGridThePreviewNumbersPagesTogglesBarsAndEditsTheChoice) {
    makeLibrary();
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(profile);
        auto* picker = present(photoOptions());
        // The order of the taps sets both the numbers and the pages: png is 1, jpeg-up is 2 and
        // huge is 3.
        tap(cellOf(picker, "png"));
        tap(cellOf(picker, "jpeg-up"));
        tap(cellOf(picker, "huge"));
        tap(picker->bottomBarView()->preViewBtn());
        settle();
        auto* preview =
            qobject_cast<RVPhotoPickerPreviewVC*>(picker->navigationController()->topViewController());
        ASSERT_TRUE(preview);
        EXPECT_EQ(title(preview), "1/3");
        EXPECT_EQ(preview->selectIndexLabel()->text(), "1");
        EXPECT_FALSE(preview->bottomView()->editBtn()->isEnabled()); // three picked
        EXPECT_EQ(preview->bottomView()->countLabel()->text(), "3");
        // Wait for the real picture, or the screenshot could catch a page that is still loading.
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            return preview->cellAtIndex(0) && preview->cellAtIndex(0)->imageView()->image().width() >= 200;
        }));
        saveScreenshot(window.get(), QStringLiteral("picker-preview-%1").arg(suffix));
        // The audit reports its findings as text, so an empty report means it found none.
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()).toStdString(), "");

        swipeToNext(preview);
        EXPECT_EQ(preview->currentModelIndex(), 1);
        EXPECT_EQ(title(preview), "2/3");
        EXPECT_EQ(preview->selectIndexLabel()->text(), "2");

        // Unpicking the page renumbers what is left; picking it again gives it the next number.
        tap(preview->rightBarButton());
        EXPECT_FALSE(preview->selectIndexLabel()->isVisible());
        EXPECT_EQ(preview->bottomView()->countLabel()->text(), "2");
        // With jpeg-up gone, huge is the last one picked and its number drops from 3 to 2. Picking
        // jpeg-up again puts it behind huge as 3, although its page is still the second.
        EXPECT_EQ(picker->manager()->selectedArray().last()->selectIndexStr, "2");
        tap(preview->rightBarButton());
        EXPECT_TRUE(preview->selectIndexLabel()->isVisible());
        EXPECT_EQ(preview->selectIndexLabel()->text(), "3");

        // Down to one picked photo: the edit button is for that page only.
        tap(preview->rightBarButton());
        // Unpicking takes a photo out of the selection but not out of the pages. huge is therefore
        // still the third page, and after it is unpicked too, two swipes back lead to png, the one
        // photo left.
        swipeToNext(preview);
        tap(preview->rightBarButton());
        EXPECT_EQ(picker->manager()->selectedCount(), 1);
        EXPECT_FALSE(preview->bottomView()->editBtn()->isEnabled());
        swipeToPrevious(preview);
        swipeToPrevious(preview);
        EXPECT_EQ(preview->currentModelIndex(), 0);
        EXPECT_TRUE(preview->bottomView()->editBtn()->isEnabled());

        // A tap on the page hides both bars, and they take no touches; another brings them back.
        tapPage(preview->cellAtIndex(0));
        EXPECT_FALSE(preview->barsShown());
        EXPECT_DOUBLE_EQ(UIView::alpha(preview->bottomView()), 0.0);
        EXPECT_DOUBLE_EQ(UIView::alpha(preview->topBar()), 0.0);
        saveScreenshot(window.get(), QStringLiteral("picker-preview-bare-%1").arg(suffix));
        tapPage(preview->cellAtIndex(0));
        EXPECT_DOUBLE_EQ(UIView::alpha(preview->bottomView()), 1.0);

        // The full-size switch reaches the grid and its stored flag.
        tap(preview->bottomView()->originalBtn());
        EXPECT_TRUE(picker->manager()->isOriginal());
        EXPECT_TRUE(picker->bottomBarView()->originalBtn()->isChecked());
        EXPECT_TRUE(UserDefaults::standard().boolForKey(RVPhotoPickerManager::kOriginalKey));
        // Switched off again because the flag is stored in UserDefaults and would otherwise still
        // be on when the next device's round starts.
        tap(preview->bottomView()->originalBtn());

        // Back in the grid the choice made in the preview shows.
        tap(preview->backButton());
        settle();
        EXPECT_EQ(picker->navigationController()->topViewController(), picker);
        EXPECT_TRUE(cellOf(picker, "png")->photoItem()->selected);
        EXPECT_FALSE(cellOf(picker, "jpeg-up")->photoItem()->selected);
        EXPECT_EQ(picker->bottomBarView()->countLabel()->text(), "1");
        // The whole screen tree goes, and pending events are handled, before the next round
        // changes the device profile.
        window.reset();
        processEvents();
    }
}

// With a single pick the right button no longer toggles the choice: its tap goes to the delegate
// as a send. There is no page count either, as the title stays empty.
TEST_F(PickerPreview, SinglePickShowsUseAndNoBottomBar) {
    makeLibrary();
    auto config = photoOptions();
    config->setSelectedStatusViewType(RVPhotoPickerConfig::kSinglePick);
    PreviewListener listener;
    auto* preview = pushPreview({libraryItem("png")}, config, false, &listener);
    EXPECT_TRUE(preview->bottomView()->isHidden());
    EXPECT_EQ(preview->rightBarButton()->title(), "使用");
    EXPECT_TRUE(title(preview).isEmpty());
    tap(preview->rightBarButton());
    EXPECT_EQ(listener.sends, 1);
}

TEST_F(PickerPreview, ACloudPhotoPageFillsTheCircleThenShowsThePicture) {
    makeLibrary();
    PreviewListener listener;
    auto item = libraryItem("cloud-photo");
    ASSERT_TRUE(item->isICloud);
    auto* preview = pushPreview({item}, photoOptions(), false, &listener);
    auto* cell = preview->cellAtIndex(0);
    ASSERT_TRUE(cell);
    // The fetch has to be caught on its way: the circle must be visible and past 0.2 while the
    // picture is still missing.
    ASSERT_TRUE(waitFor([&] {
        settle(0.2);
        return cell->progressView()->isVisible() && cell->progressView()->progress() > 0.2;
    }));
    saveScreenshot(window.get(), QStringLiteral("picker-preview-cloud"));
    // Kept now, because the circle is hidden once the fetch is done.
    const double seen = cell->progressView()->progress();
    // The item's cloud flag turning false is the sign that the fetch has ended; only then do the
    // picture and the delegate call have to be there.
    ASSERT_TRUE(waitFor([&] {
        settle(0.5);
        return !item->isICloud;
    }));
    EXPECT_GT(seen, 0);
    EXPECT_FALSE(cell->progressView()->isVisible());
    EXPECT_FALSE(cell->imageView()->image().isNull());
    EXPECT_EQ(listener.fetched, QList<RVPhotoItemPtr>{item});
}

TEST_F(PickerPreview, GifPagesStopWhenAwayAndVideoPagesPlayLoopAndToggleTheBars) {
    makeLibrary();
    auto gif = libraryItem("gif-lower", RVPhotoItem::kGif);
    auto video = libraryItem("video-clip", RVPhotoItem::kVideo);
    auto* preview = pushPreview({gif, video}, photoOptions(), false);
    auto* gifPage = preview->cellAtIndex(0);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return gifPage->gifImage() != nullptr;
    }));
    EXPECT_EQ(gifPage->imageView()->animatedImage(), gifPage->gifImage());
    // Taken before the swipe, since the page lets go of its GIF when it leaves the screen.
    const QImage firstFrame = gifPage->gifFirstFrame();

    swipeToNext(preview);
    EXPECT_EQ(preview->currentModelIndex(), 1);
    EXPECT_EQ(gifPage->gifImage(), nullptr); // the page left the screen
    auto* videoPage = preview->cellAtIndex(1);
    ASSERT_TRUE(videoPage);
    // The player is set up some time after the page appears, so both it and a visible play button
    // are waited for.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return videoPage->player() && videoPage->videoPlayBtn()->isVisible();
    }));
    // The button covers the whole player. While the clip plays it has no image but still takes the
    // tap that pauses, which is why the same button is tapped both times.
    EXPECT_EQ(videoPage->videoPlayBtn()->geometry(), videoPage->playerView()->geometry());
    // Starting with the bars shown hides them; pausing with them hidden shows them again.
    tap(videoPage->videoPlayBtn());
    EXPECT_TRUE(videoPage->isPlaying());
    EXPECT_FALSE(preview->barsShown());
    EXPECT_TRUE(videoPage->videoPlayBtn()->currentImage().isNull());
    // The end of the clip is reported by hand, so the test need not sit through the video to see
    // it loop.
    videoPage->player()->reportDidPlayToEnd();
    settle();
    EXPECT_TRUE(videoPage->isPlaying()); // it starts again at once
    tap(videoPage->videoPlayBtn());
    EXPECT_FALSE(videoPage->isPlaying());
    EXPECT_TRUE(preview->barsShown());

    swipeToPrevious(preview);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // The page is asked for again at each look instead of using the earlier pointer, as the
        // cell for an index need not be the same one after leaving and coming back.
        return preview->cellAtIndex(0) && preview->cellAtIndex(0)->gifImage() != nullptr;
    }));
    EXPECT_EQ(preview->cellAtIndex(0)->gifFirstFrame().size(), firstFrame.size());
}

// Sending from this mode writes the photo to a file and fills in the item's path, name and size.
// The cases tell apart when the data is compressed, when it is kept and when a small copy is
// added.
TEST_F(PickerPreview, RecentPhotoModeExportsTheOnePhotoItself) {
    makeLibrary();
    struct Case {
        const char* id;
        bool original;
        const char* type;
        bool smallCopy;
    };
    const Case cases[] = {
        {"huge", false, "JPEG", true}, // large data: compressed, with a small copy
        {"png", false, "PNG", false},  // small data that 80 % of its bytes would shrink: as it is
        {"png", true, "PNG", false},   // full size: the data as it is
        {"heic", true, "JPEG", false}, // full size, but HEIC becomes JPEG
    };
    for (const Case& c : cases) {
        auto item = libraryItem(c.id);
        QFile source(item->asset->filePath);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        if (QLatin1String(c.id) == "heic" && !ImageDataType::isHeif(source.readAll())) {
            continue; // this libheif cannot encode HEVC: the fixture holds PNG data instead
        }
        auto config = std::make_shared<RVPhotoPickerConfig>();
        config->setType(RVPhotoPickerConfig::kTypePhotos);
        auto* preview = pushPreview({item}, config, true);
        EXPECT_FALSE(preview->rightBarButton()->isVisible());
        EXPECT_TRUE(preview->bottomView()->isVisible());
        EXPECT_TRUE(preview->bottomView()->doneBtn()->isEnabled());
        // Set after the push because pushPreview() makes the manager, and before the done button,
        // because the export depends on it.
        preview->manager()->setIsOriginal(c.original);
        QList<RVPhotoItemPtr> sent;
        int calls = 0;
        // The block holds references to sent and calls, which live for one round; the window with
        // the preview is destroyed at the end of that round, before they go.
        preview->setDidTopPhotoPreviewSendPhotoBlock([&](const QList<RVPhotoItemPtr>& items) {
            sent = items;
            ++calls;
        });
        // Fetched before the tap: sending pops the preview, and the stack is still needed
        // afterwards to count its screens.
        auto* stack = preview->navigationController();
        tap(preview->bottomView()->doneBtn());
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            return calls == 1;
        })) << c.id;
        settle();
        ASSERT_EQ(sent, QList<RVPhotoItemPtr>{item});
        EXPECT_EQ(stack->viewControllers().size(), 1); // popped back to the opener
        QFile file(item->filepath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.id;
        const QByteArray data = file.readAll();
        EXPECT_TRUE(item->filepath.startsWith(RVFileManagerHelper::imageDirectoryPathOfCurrentUser()));
        // The type is read from the written bytes, so a HEIC that merely got a new file name would
        // fail.
        EXPECT_EQ(ImageDataType::contentType(data), c.type) << c.id << c.original;
        EXPECT_EQ(item->filesize, data.size());
        // The small copy carries the same file name as the export but sits in the thumbnail
        // folder.
        const QString small =
            RVFileManagerHelper::thumbnailDirectoryPathOfCurrentUser() + "/" + item->filename;
        EXPECT_EQ(QFileInfo::exists(small), c.smallCopy) << c.id << c.original;
        window.reset();
        processEvents();
    }
}

TEST_F(PickerPreview, TheChosenPhotosPreviewOpensWherePointedFadesItsBarAndDeletes) {
    // Each call makes new items that carry their own pictures, so no photo library is needed and a
    // deletion in one case cannot reach the next.
    auto items = [] {
        QList<RVPhotoItemPtr> list;
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
        for (const QColor& colour : colours) {
            auto item = std::make_shared<RVPhotoItem>();
            item->previewPhoto = QImage(300, 200, QImage::Format_RGB32);
            item->previewPhoto.fill(colour);
            item->setImageSize(QSizeF(300, 200));
            list << item;
        }
        return list;
    };
    // Indexes count from 0 and titles from 1. Deleting the last of five, index 4, steps back to 3
    // and reads "4/4"; deleting index 2 stays at 2, where the next photo moves in, and reads
    // "3/4". Deleting the only photo closes the screen, so its two "after" values are not checked.
    struct Deletion {
        const char* name;
        int count;
        int openAt;
        bool confirm;
        int indexAfter;
        QString titleAfter;
        bool closed;
    };
    const Deletion deletions[] = {
        {"last of several", 5, 4, true, 3, "4/4", false},
        {"a middle one", 5, 2, true, 2, "3/4", false},
        {"the only one", 1, 0, true, 0, "1/1", true},
        {"cancelled", 5, 2, false, 2, "3/5", false},
    };
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(profile);
        for (const Deletion& d : deletions) {
            window = std::make_unique<UIWindow>();
            auto* stack = new RVNavigationController(new UIViewController);
            window->setRootViewController(stack);
            window->makeKeyAndVisible();
            auto* chosen = new RVPhotoPreviewChooseController;
            // This list stays as it was at the start, so the photos seen after a deletion can be
            // looked up by their old places.
            const QList<RVPhotoItemPtr> all = items().mid(0, d.count);
            chosen->setModelArray(all);
            chosen->setCurrentModelIndex(d.openAt);
            QList<int> told;
            // The opener is told the place the photo had before it was removed. A list of calls
            // also shows that a cancelled deletion tells nothing.
            chosen->setDidPreviewChooseCtlDeleteBlock([&told](int index) { told << index; });
            stack->pushViewController(chosen, true);
            settle();
            EXPECT_EQ(chosen->customNavigationView()->title(),
                      QStringLiteral("%1/%2").arg(d.openAt + 1).arg(d.count));
            auto* page = chosen->cellAtIndex(d.openAt);
            ASSERT_TRUE(page && page->isVisible()) << d.name;
            EXPECT_EQ(page->model(), all.at(d.openAt));
            // Shown at first, the bar fades out once the screen is up; a tap on the page brings it back.
            EXPECT_DOUBLE_EQ(UIView::alpha(chosen->customNavigationView()), 0.0);
            tapPage(page);
            EXPECT_TRUE(waitFor([&] {
                settle(0.1);
                return UIView::alpha(chosen->customNavigationView()) == 1.0;
            }));
            // One case per device is enough for the picture and the audit: the middle deletion,
            // taken before the sheet covers the page. The cancelled case opens at 2 as well, hence
            // the second condition.
            if (d.openAt == 2 && d.confirm) {
                saveScreenshot(window.get(), QStringLiteral("picker-chosen-preview-%1").arg(suffix));
                EXPECT_EQ(UIAccessibilityAudit::report(window.get()).toStdString(), "");
            }
            tap(chosen->customNavigationView()->rightBtn());
            auto* sheet = qobject_cast<UIAlertController*>(stack->presentedViewController());
            ASSERT_TRUE(sheet) << d.name;
            EXPECT_EQ(sheet->message(), "要删除这张照片吗？");
            ASSERT_EQ(sheet->actions().size(), 2);
            // The sheet's first action deletes and its second one cancels.
            sheet->triggerAction(sheet->actions().at(d.confirm ? 0 : 1));
            settle();
            EXPECT_EQ(told, d.confirm ? QList<int>{d.openAt} : QList<int>{}) << d.name;
            EXPECT_EQ(stack->topViewController() != chosen, d.closed) << d.name;
            if (!d.closed) {
                EXPECT_EQ(chosen->currentModelIndex(), d.indexAfter) << d.name;
                EXPECT_EQ(chosen->customNavigationView()->title(), d.titleAfter) << d.name;
                settle();
                auto* shown = chosen->cellAtIndex(d.indexAfter);
                ASSERT_TRUE(shown && shown->isVisible()) << d.name;
                // Translates the page now shown into its place in the old list. After deleting
                // index 2, page 2 holds the old 3, so one is added. After deleting the last, page
                // 3 lies before the gap and is still the old 3; a cancelled deletion moves
                // nothing.
                const int expected = d.confirm && d.indexAfter >= d.openAt ? d.indexAfter + 1 : d.indexAfter;
                EXPECT_EQ(shown->model(), all.at(expected)) << d.name;
            }
            window.reset();
            processEvents();
        }
    }
}

// The photo goes through three screens, chat, preview and editor, and sending the painted picture
// has to close the last two together.
TEST_F(PickerPreview, ADoodleSentFromTheRecentPhotoPreviewGoesBackToTheChat) {
    makeLibrary();
    std::function<void(const QImage&)> sendPainted;
    QImage edited;
    // A plain controller stands in for the editor. It keeps the picture it was given and the send
    // callback, so the test can play the painter and send when it chooses.
    RVPhotoPickerScreens::paintEditorMaker() = [&](const QImage& image,
                                                   std::function<void(const QImage&)> send) {
        edited = image;
        sendPainted = std::move(send);
        return new UIViewController;
    };
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypePhotos);
    auto* preview = pushPreview({libraryItem("png")}, config, true);
    auto* stack = preview->navigationController();
    // The root of the stack plays the chat. It is remembered here to compare with the top screen
    // after the send.
    UIViewController* chat = stack->viewControllers().first();
    std::shared_ptr<RVEditPhotoItem> received;
    preview->setDidTopPhotoPreviewSendEditPhotoBlock(
        [&](const std::shared_ptr<RVEditPhotoItem>& item) { received = item; });
    ASSERT_TRUE(preview->bottomView()->editBtn()->isEnabled());
    tap(preview->bottomView()->editBtn());
    // Both conditions are needed: the callback proves that the maker ran, and three controllers
    // prove that the editor was pushed on top of the preview.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return bool(sendPainted) && stack->viewControllers().size() == 3;
    }));
    // The editor gets the photo at its full 200 x 150.
    EXPECT_EQ(edited.size(), QSize(200, 150));
    QImage painted(200, 150, QImage::Format_RGB32);
    painted.fill(Qt::magenta);
    sendPainted(painted);
    settle();
    ASSERT_TRUE(received);
    // The painted picture has been written to disk by the time the chat hears of it, as the item
    // carries a path and not just an image.
    EXPECT_TRUE(QFileInfo::exists(received->editPath));
    EXPECT_EQ(stack->topViewController(), chat);
    // The maker is shared beyond this test and refers to its local variables, so it has to be
    // emptied before they go out of scope.
    RVPhotoPickerScreens::paintEditorMaker() = {};
}
