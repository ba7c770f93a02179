// The picker as a person uses it, over the generated fixture library: the grid, taps and drags,
// refusals, an iCloud fetch, the album list, refused access, the full-size flag and done.
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "ProgressHUD.h"
#include "RVButton.h"
#include "RVDownloadProgressView.h"
#include "RVFileManagerHelper.h"
#include "RVNavigationController.h"
#include "RVPhotoPickerAlbumListCell.h"
#include "RVPhotoPickerAlbumListVC.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerExport.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "RVPlaceholderView.h"
#include "RVPopScaleView.h"
#include "RVSignedInUser.h"
#include "StalledMount.h"
#include "TestMedia.h"
#include "ThumbnailCache.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UICollectionView.h"
#include "UIColorXXKit.h"
#include "UIImageView.h"
#include "UINavigationItem.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "UserDefaults.h"
#include "YFPlaceholderContainer.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "PickerTestSupport.h"

using namespace testing_support;
using namespace picker_test;

// Adds nothing to PickerFixture: its own name merely keeps these tests in a suite apart from
// DesktopPickerScreens, which changes the environment in SetUp.
class PickerScreens : public PickerFixture {};

TEST_F(PickerScreens, TheGridShowsKindsMarksAndPassesTheScreenReaderCheck) {
    makeLibrary();
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        // The profile is made current before the picker is built, so the window and grid are laid
        // out for that device from the start.
        DeviceProfile::setCurrent(profile);
        auto* picker = present(composerOptions());
        const auto* gif = cellOf(picker, "gif-lower");
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->stateLabel()->text(), "GIF");
        EXPECT_TRUE(gif->isBottomMaskShown());
        EXPECT_EQ(cellOf(picker, "video-clip")->stateLabel()->text(), "00:03");
        const auto* cloud = cellOf(picker, "cloud-photo");
        EXPECT_TRUE(cloud->isICloudMarkShown());
        EXPECT_FALSE(cloud->selectStatusView()->isVisible());
        // The same width is expected on both profiles. An exact comparison works here because 90.5
        // has an exact binary form.
        EXPECT_EQ(picker->photoListView()->frameForItemAtIndexPath({0, 0}).width(), 90.5);
        // Waiting for the thumbnails keeps the screenshot from depending on how fast they were
        // decoded.
        waitForThumbnails(picker);
        saveScreenshot(window.get(), QStringLiteral("picker-grid-%1").arg(suffix));
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()), "");
        // The window of this pass goes away, and its queued events run, before the next profile is
        // set. Otherwise two pickers would overlap.
        window.reset();
        processEvents();
    }
}

TEST_F(PickerScreens, TapsAndDragsPickWithNumbersAndRefuseBeyondTheLimits) {
    makeLibrary();
    auto* picker = present(composerOptions());
    auto* bar = picker->bottomBarView();
    EXPECT_FALSE(bar->doneBtn()->isEnabled());
    // The fill beside the title: dimmed while nothing is picked, the palette's red once enabled.
    const auto fillOf = [](RVButton* button) {
        // Samples 3 pixels below the top edge, at x = half the height: (15, 3) for a button 30
        // high. Even with fully rounded ends the shape is at its full height there, so the pixel
        // is fill and neither corner nor title.
        return button->grab().toImage().pixelColor(QPoint(button->height() / 2, 3));
    };
    const QColor red = UIColorXXKit::buttonNormalBackgroundColor();
    EXPECT_NE(fillOf(bar->doneBtn()), red);
    EXPECT_NE(fillOf(bar->preViewBtn()), red);
    tap(cellOf(picker, "png"));
    // Index 4 rests on the order of the fixture library. Taking the item from the array checks the
    // model's flag, while the next check reads the number its cell draws.
    auto png = picker->allArray()[4];
    EXPECT_TRUE(png->selected);
    EXPECT_EQ(cellOf(picker, "png")->selectStatusView()->text(), "1");
    EXPECT_TRUE(bar->doneBtn()->isEnabled());
    EXPECT_EQ(fillOf(bar->doneBtn()), red);
    EXPECT_EQ(fillOf(bar->preViewBtn()), red);
    EXPECT_EQ(bar->countLabel()->text(), "1");
    EXPECT_TRUE(bar->editBtn()->isEnabled());

    // A drag from one tile across the next two picks them in order.
    auto* first = cellOf(picker, "jpeg-up");
    const QPoint start = centreOf(first);
    // A step is a little more than one tile. With a width of 90 it is 91, so two steps end 182
    // pixels to the right, still inside the third tile.
    const int step = first->width() + 1;
    // One variable goes through the press, the moves and the release, so that they can belong to
    // the same gesture. It starts null because nothing has been pressed yet.
    QWidget* target = nullptr;
    send(window.get(), QEvent::MouseButtonPress, start, target);
    // Moves of 6 pixels cross each tile in many small events, about 30 over the whole drag, so no
    // tile is jumped over. The short settle lets time pass between them as in a real drag.
    for (int x = 0; x <= 2 * step; x += 6) {
        send(window.get(), QEvent::MouseMove, start + QPoint(x, 0), target);
        settle(0.02);
    }
    send(window.get(), QEvent::MouseButtonRelease, start + QPoint(2 * step, 0), target);
    settle();
    // Collects identifier and number together, in the order of the manager's array, so one
    // comparison covers who was picked, in which order, and what number each shows.
    QStringList numbers;
    for (const auto& item : picker->manager()->selectedArray()) {
        numbers << item->asset->localIdentifier + "=" + item->selectIndexStr;
    }
    // The tapped png keeps 1 and the drag continues from it with 2 and 3. That also fills the
    // limit of three, on which the refusals below depend.
    EXPECT_EQ(numbers, (QStringList{"png=1", "jpeg-up=2", "jpeg-right=3"}));
    // The drag must not leave the grid unable to scroll once the finger is up.
    EXPECT_TRUE(picker->photoListView()->isScrollEnabled());
    // Editing was enabled with one picture picked and is off with three.
    EXPECT_FALSE(bar->editBtn()->isEnabled());
    // Everything else is veiled now.
    EXPECT_TRUE(cellOf(picker, "heic")->isUnableSelectMaskShown());
    // A picked tile stays clear of the veil even at the limit, as it can still be tapped to unpick
    // it.
    EXPECT_FALSE(cellOf(picker, "png")->isUnableSelectMaskShown());

    tap(cellOf(picker, "heic"));
    UIAlertController* alert = shownAlert(picker->navigationController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "最多只能选择3张照片");
    tap(cellOf(picker, "long"));
    // Compares the pointers: the second refused tap must leave the very same alert on screen, not
    // replace it or stack another on it.
    EXPECT_EQ(shownAlert(picker->navigationController()), alert); // no second alert
    alert->triggerAction(alert->actions().first());
    settle();
    // The picker must drop its reference along with the alert. The long video further down then
    // shows that a new refusal can still raise one.
    EXPECT_FALSE(picker->warningAlertCtl());

    // Unpicking renumbers.
    tap(cellOf(picker, "png"));
    // With png gone, jpeg-up moves from 2 to 1 and jpeg-right from 3 to 2, so the numbers stay
    // without gaps.
    EXPECT_EQ(picker->manager()->selectedArray().first()->selectIndexStr, "1");
    EXPECT_EQ(picker->manager()->selectedArray().last()->selectIndexStr, "2");
    // Two items are picked, so a place is free and the count cannot be the reason for refusing.
    // This reaches the check on length instead.
    tap(cellOf(picker, "video-long"));
    alert = shownAlert(picker->navigationController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "不能分享超过7200秒的视频");
}

TEST_F(PickerScreens, AnICloudTapDownloadsWithProgressBeforeItCanBePicked) {
    makeLibrary();
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(profile);
        auto* picker = present(composerOptions());
        auto* cell = cellOf(picker, "cloud-photo");
        // The item is held by its shared pointer, so its state can be followed through the
        // download even if the grid gives its cell to something else.
        const RVPhotoItemPtr item = cell->photoItem();
        tap(cell);
        // The first tap starts the fetch and does not pick: the item must be here before it can
        // count as selected. The second pass expects the same, so a finished download must not
        // carry over to the next picker.
        EXPECT_FALSE(item->selected);
        EXPECT_TRUE(item->iCloudDownloading);
        EXPECT_TRUE(cell->downloadView()->isVisible());
        EXPECT_FALSE(cell->isICloudMarkShown());
        // Tapped again at once, while it surely downloads (the waits below let the virtual
        // clock run on as long as a busy machine takes to decode the thumbnails).
        tap(cell); // a tap while it downloads does nothing
        EXPECT_FALSE(item->selected);
        EXPECT_TRUE(item->iCloudDownloading);
        // Each round lets 0.2 seconds pass before it looks, so the wait stops part of the way
        // through the download, where the progress view is still up for the screenshot.
        ASSERT_TRUE(waitFor([&] {
            settle(0.2);
            return cell->downloadView()->progress() >= 0.3;
        }));
        EXPECT_TRUE(cell->downloadView()->progressText().endsWith("%"));
        waitForThumbnails(picker);
        saveScreenshot(window.get(), QStringLiteral("picker-progress-%1").arg(suffix));
        ASSERT_TRUE(waitFor([&] {
            settle(0.5);
            // The item ceasing to be an iCloud one marks the end of the download. Waiting on that,
            // rather than on the progress reaching 1, covers the last step too.
            return !item->isICloud;
        }));
        settle();
        // The manager remembers what was fetched here, yet the item is still not picked. That
        // takes the further tap below.
        EXPECT_TRUE(picker->manager()->iCloudUploadArray().contains(item));
        // The cell is looked up again because the grid may have reloaded it since the download
        // began.
        auto* shown = cellOf(picker, "cloud-photo");
        EXPECT_FALSE(shown->downloadView()->isVisible());
        tap(shown);
        EXPECT_TRUE(shown->photoItem()->selected);
        window.reset();
        processEvents();
    }
}

TEST_F(PickerScreens, TheAlbumListShowsChineseTitlesAndSwitchesTheGrid) {
    makeLibrary();
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(profile);
        auto* picker = present(composerOptions());
        // Picked before the album changes. This picture is also the first one of the trip album,
        // which lets the last checks follow the pick across albums.
        tap(cellOf(picker, "jpeg-right"));
        // The album list is filled in after the picker appears, so tapping through to it too early
        // would show fewer rows.
        ASSERT_TRUE(waitFor([&] { return picker->manager()->albums().size() == 4; }));
        auto* brand = picker->navigationItem()->rightBarButtonItem()->customView();
        tap(brand);
        settle();
        auto* albums =
            qobject_cast<RVPhotoPickerAlbumListVC*>(picker->navigationController()->topViewController());
        ASSERT_TRUE(albums);
        QStringList rows;
        for (const auto& album : albums->albumItemArray()) {
            // Name and count are joined so that one comparison checks titles, sizes and the order
            // of the rows.
            rows << QStringLiteral("%1(%2)").arg(album->albumName).arg(album->result.count());
        }
        EXPECT_EQ(rows, (QStringList{"相机胶卷(18)", "视频(4)", "个人收藏(3)", "旅行(3)"}));
        // Waits for the cover of the last row so that the screenshot has it. The result is not
        // asserted: a row that is missing altogether is caught when it is fetched again below.
        waitFor([&] {
            settle(0.05);
            auto* row =
                qobject_cast<RVPhotoPickerAlbumListCell*>(albums->tableView()->cellForRowAtIndexPath({0, 3}));
            return row && !row->thumbView()->image().isNull();
        });
        EXPECT_TRUE(albums->albumItemArray().first()->asset); // the cover is the last asset
        saveScreenshot(window.get(), QStringLiteral("picker-albums-%1").arg(suffix));
        EXPECT_EQ(UIAccessibilityAudit::report(window.get()), "");
        auto* trip = albums->tableView()->cellForRowAtIndexPath({0, 3});
        ASSERT_TRUE(trip);
        tap(trip);
        settle();
        // Choosing an album returns to the same picker object rather than pushing a new one, which
        // is why the pick can still be there.
        EXPECT_EQ(picker->navigationController()->topViewController(), picker);
        EXPECT_EQ(picker->title(), "旅行");
        ASSERT_EQ(picker->allArray().size(), 3);
        EXPECT_TRUE(picker->allArray().first()->selected); // still picked in the new album
        EXPECT_EQ(picker->allArray().first()->selectIndexStr, "1");
        window.reset();
        processEvents();
    }
}

TEST_F(PickerScreens, RefusedAccessShowsThePlaceholderAndOffersTheSettings) {
    makeLibrary("denied");
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        DeviceProfile::setCurrent(profile);
        // With false as the second argument, the test itself does the settling or waiting for what
        // it expects. Here no grid will ever fill.
        auto* picker = present(composerOptions(), false);
        settle();
        EXPECT_TRUE(yf_placeholderContainer(picker->view()));
        // Without access there are no albums to switch to, so the bar carries no button for them.
        EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem());
        auto* alert = shownAlert(picker);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "无法访问相册");
        EXPECT_EQ(alert->message(), "请在设置-隐私-相册中允许访问相册");
        saveScreenshot(window.get(), QStringLiteral("picker-denied-%1").arg(suffix));
        // The first action is the one that leads to the system settings, as the opened URL shows.
        alert->triggerAction(alert->actions().first());
        settle();
        EXPECT_TRUE(UrlOpener::shared().openedURLs().contains(QUrl("app-settings:")));
        window.reset();
        processEvents();
    }
}

TEST_F(PickerScreens, WithoutALibraryThePickerSaysSoInsteadOfSpinning) {
    // A machine with no pictures folder: the library's folder does not exist.
    PhotoLibrary::shared().setRoot(library.filePath("missing"));
    auto* picker = present(composerOptions(), false);
    // The missing folder is noticed some time after the picker opens, so the placeholder is waited
    // for. A picker that kept spinning would end the wait with a failure.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return yf_placeholderContainer(picker->view()) != nullptr;
    }));
    EXPECT_EQ(ProgressHUD::HUDForView(picker->view()), nullptr);
    auto* placeholder =
        qobject_cast<RVPlaceholderView*>(yf_placeholderContainer(picker->view())->placeHolderView());
    ASSERT_TRUE(placeholder);
    // A missing folder has its own title, distinct from the one for a folder that exists but holds
    // no pictures.
    EXPECT_EQ(placeholder->titleLabel()->text(), RVPhotoPickerPicListVC::kNoLibraryTitle);
    EXPECT_TRUE(picker->allArray().isEmpty());
    saveScreenshot(window.get(), QStringLiteral("picker-no-library-%1").arg(DeviceProfile::current().name));
}

TEST_F(PickerScreens, TheFullSizeFlagOutlivesTheClientAndDoneWritesTheFiles) {
    makeLibrary();
    auto* picker = present(composerOptions());
    auto* original = picker->bottomBarView()->originalBtn();
    EXPECT_FALSE(original->isChecked());
    tap(original);
    EXPECT_TRUE(original->isChecked());
    EXPECT_TRUE(picker->manager()->isOriginal());
    // Closing the window drops the picker with its manager. What the next one knows about the flag
    // can then come from the stored settings and not from memory.
    window.reset();
    processEvents();

    UserDefaults::resetStandard(); // the next start reads the settings file again
    picker = present(composerOptions());
    EXPECT_TRUE(picker->manager()->isOriginal());
    EXPECT_TRUE(picker->bottomBarView()->originalBtn()->isChecked());
    // The earlier button went with its window, so the pointer is set to the new picker's button in
    // the same step as the tap.
    tap(original = picker->bottomBarView()->originalBtn());
    // Turning the flag off is stored at once, before done is tapped. The export below therefore
    // runs without full size.
    EXPECT_FALSE(UserDefaults::standard().boolForKey(RVPhotoPickerManager::kOriginalKey));

    tap(cellOf(picker, "png"));
    tap(cellOf(picker, "gif-lower"));
    tap(cellOf(picker, "video-clip"));
    tap(picker->bottomBarView()->doneBtn());
    // This wait is given a limit of 60000 of its own, since two pictures and a video have to be
    // written before the client is answered.
    ASSERT_TRUE(waitFor(
        [&] {
            settle(0.2);
            // Equality with 1 also tells a repeated answer from a single one, if the second comes
            // before the wait looks.
            return client->answers == 1;
        },
        60000));
    settle();
    ASSERT_EQ(client->exported.size(), 3);
    for (const auto& item : client->exported) {
        EXPECT_TRUE(QFile::exists(item->filepath)) << item->filepath.toStdString();
    }
    const QString images = RVFileManagerHelper::imageDirectoryPathOfCurrentUser();
    // The png and the GIF go to the image folder and the clip to the video folder: 2 + 1 makes the
    // three exported items. The exact counts also show that no temporary files are left in either.
    EXPECT_EQ(QDir(images).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(RVFileManagerHelper::videoDirectoryPathOfCurrentUser()).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(client->presentedViewController()); // the picker closed itself
}

// The user's own Pictures folder, named by a temporary home's user-dirs.dirs.
class DesktopPickerScreens : public PickerFixture {
protected:
    // The old values are saved before anything that can fail, because googletest runs TearDown
    // even after a fatal failure in SetUp. The real source is switched on last, when the folder
    // and the file naming it exist.
    void SetUp() override {
        PickerFixture::SetUp();
        // qgetenv gives a null array for a variable that is not set and an empty one for a
        // variable set to nothing. TearDown uses that difference for XDG_CONFIG_HOME.
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/.config"));
        QDir().mkpath(m_home.path() + "/.config");
        QFile dirs(m_home.path() + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // $HOME is written literally, as desktop systems write it, so the reader of this file has
        // to expand it to the temporary home.
        dirs.write("XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
        dirs.close();
        pictures = m_home.path() + "/Pictures";
        QDir().mkpath(pictures);
        DeviceSources::setKind(DeviceSourceKind::Real);
    }
    // Undoes SetUp in reverse order: the synthetic source returns first, so the real one is no
    // longer in use when the variables change back.
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        qputenv("HOME", m_savedHome);
        // A variable that was unset before is unset again rather than left empty, so later tests
        // in the same process find the environment as it was.
        m_savedConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", m_savedConfig);
        PickerFixture::TearDown();
    }
    // Writes a small picture of one colour. The name may be a relative path leading out of the
    // folder. A failed save is recorded as a failure but ends just this helper, not the test that
    // called it.
    void addPicture(const QString& name, QColor colour) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(pictures + "/" + name, "PNG"));
    }

    QString pictures;

private:
    // Belongs to the fixture object, so every test gets a fresh home. It is deleted with the
    // fixture, after TearDown has pointed HOME away from it.
    QTemporaryDir m_home;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
};

TEST_F(DesktopPickerScreens, APictureAddedWhileThePickerIsOpenAppearsAndAPickSurvives) {
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        SCOPED_TRACE(suffix);
        DeviceProfile::setCurrent(profile);
        // Both profiles run inside one fixture and share its folder. Without emptying it, the
        // second pass would begin with the two pictures of the first.
        QDir(pictures).removeRecursively();
        QDir().mkpath(pictures);
        addPicture("a.png", Qt::darkGreen);
        PhotoLibrary::shared().reload();
        auto* picker = present(composerOptions(), false);
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            return picker->allArray().size() == 1;
        }));
        // Pictures from a real folder are identified by their full path, unlike the short names of
        // the fixture library.
        tap(cellOf(picker, pictures + "/a.png"));
        ASSERT_TRUE(picker->allArray().first()->selected);

        // No reload is requested here: the open picker has to learn of the new file by itself.
        addPicture("b.png", Qt::darkBlue);
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            return picker->allArray().size() == 2;
        }));
        // The list was rebuilt around the new picture, so this shows that the pick was carried
        // over to the item now in the list. The count below rules out a duplicate.
        EXPECT_TRUE(picker->allArray().first()->selected);
        EXPECT_EQ(picker->manager()->selectedArray().size(), 1);
        waitForThumbnails(picker);
        saveScreenshot(window.get(), QStringLiteral("picker-desktop-folder-%1").arg(suffix));
        window.reset();
        processEvents();
    }
}

TEST_F(DesktopPickerScreens, OpensOnAFolderOfHugeFilesLinksOutAndAFifoAndShowsTheGoodPictures) {
    addPicture("a.png", Qt::darkGreen);
    addPicture("b.png", Qt::darkBlue);
    const QString home = QFileInfo(pictures).absolutePath();
    QDir().mkpath(home + "/Documents/images");
    // Lies outside the Pictures folder, but can be reached through the link to the parent made
    // below. Its absence from the list proves that the link was not followed.
    addPicture("../Documents/images/downloaded.png", Qt::red); // the client's own cache, outside
    // 64 GB of zeros named like a photo: a hole on disk, that no one may read whole.
    const QString huge = pictures + "/巨大.jpg";
    QFile hole(huge);
    ASSERT_TRUE(hole.open(QIODevice::WriteOnly));
    hole.close();
    // The LL suffix matters: 64 << 30 does not fit a 32-bit int. As a 64-bit value it is
    // 68719476736 bytes, set as the length without writing any data.
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 64LL << 30), 0);
    // Following this link would walk the whole file system.
    ASSERT_TRUE(QFile::link("/", pictures + "/rootfs"));
    // This one makes a loop, since the parent contains Pictures again, and a walk that followed it
    // would not end by itself.
    ASSERT_TRUE(QFile::link("..", pictures + "/上级"));
    // Named like a photo, so its suffix alone would let it in. Opening a FIFO for reading normally
    // blocks until someone opens it for writing, which would stall a reader for good.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pictures + "/管道.jpg").constData(), 0600), 0);
    PhotoLibrary::shared().setRoot({});

    auto* picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // Three are the two good pictures and the huge file. Waiting for the scan to end as well
        // means that anything wrongly found later would still show in the names.
        return picker->allArray().size() == 3 && !PhotoLibrary::shared().isScanning();
    }));
    QStringList names;
    for (const auto& item : picker->allArray()) {
        names << item->asset->fileName;
    }
    // Sorted because the question is which files were listed, not in which order the grid puts
    // them.
    names.sort();
    EXPECT_EQ(names, QStringList({"a.png", "b.png", "巨大.jpg"}));
    waitForThumbnails(picker);
    for (const QString name : {"a.png", "b.png"}) {
        auto* cell = cellOf(picker, pictures + "/" + name);
        ASSERT_TRUE(cell);
        EXPECT_FALSE(cell->imageView()->image().isNull()) << name.toStdString();
    }
    // The huge file is listed and has a cell, so it is not hidden from the user. Just its
    // thumbnail is missing.
    auto* placeholder = cellOf(picker, huge);
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->imageView()->image().isNull()) << "too large to show: its cell stays blank";
    saveScreenshot(window.get(), QStringLiteral("picker-desktop-unfit-files"));
}

TEST_F(DesktopPickerScreens, AMountInPicturesThatStopsAnsweringLeavesTheOtherPicturesShownAndLaterOnesToo) {
    for (int i = 0; i < 5; ++i) {
        addPicture(QStringLiteral("p%1.png").arg(i), QColor::fromHsv(i * 60, 200, 200));
    }
    const QString share = pictures + "/网盘";
    QDir().mkpath(share);
    // Requests for a file's status are held from the start, so the first scan already runs into
    // the mount.
    StalledMount mount(share, StalledMount::Stall::Status);
    // Not every machine lets a test mount something. That is reported as skipped, not as a failure
    // of the picker.
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    PhotoLibrary::shared().setRoot({});
    auto* picker = present(composerOptions(), false);
    // Shown while the reading waits on the mount, not only once it has given up on it.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return picker->allArray().size() == 5;
    }));
    // Shows that the scan really reached the mount. Without this, the test would also pass if the
    // folder had been left out.
    EXPECT_GE(mount.heldRequests(), 1);
    // The mount is still silent here, so the scan must end by giving up on it and not because it
    // was answered.
    ASSERT_TRUE(waitFor([] { return !PhotoLibrary::shared().isScanning(); })) << "the reading never ends";
    // Adding a file after the scan gave up checks that the library still notices changes: 5 + 1 =
    // 6.
    addPicture("later.png", Qt::darkBlue);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return picker->allArray().size() == 6;
    })) << "no later reading starts";
    waitForThumbnails(picker);
    saveScreenshot(window.get(), QStringLiteral("picker-desktop-stalled-mount"));
}

TEST_F(DesktopPickerScreens, APictureMountThatStopsAnsweringAfterItWasShownLeavesTheWindowAnswering) {
    for (int i = 0; i < 3; ++i) {
        addPicture(QStringLiteral("p%1.png").arg(i), QColor::fromHsv(i * 90, 200, 200));
    }
    const QString share = pictures + "/网盘";
    QDir().mkpath(share);
    // Nothing is held at first, so the mount's picture can be listed normally before the trouble
    // starts.
    StalledMount mount(share, StalledMount::Stall::None);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    PhotoLibrary::shared().setRoot({});
    auto* picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // Three local pictures and slow.jpg from the mount make four.
        return picker->allArray().size() == 4 && !PhotoLibrary::shared().isScanning();
    }));
    ASSERT_TRUE(waitFor([&] {
        settle(0.05);
        const auto* cell = cellOf(picker, pictures + "/p0.png");
        return cell && !cell->imageView()->image().isNull();
    }));
    window.reset();
    processEvents();

    // The mount stops answering; the picker is opened again on the pictures it showed.
    mount.stallFromNow(StalledMount::Stall::Status);
    // Keeps a failure from hanging the run: if the window blocks for 20 seconds, the watchdog lets
    // the mount go. disarm() at the end tells whether it had to.
    MountWatchdog watchdog(mount, std::chrono::seconds(20));
    picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // The list is asked for its size before the cell is looked up, as the picker has just
        // opened and may still be empty. Three is enough, since the picture on the mount may be
        // absent.
        const auto* cell = picker->allArray().size() >= 3 ? cellOf(picker, pictures + "/p2.png") : nullptr;
        return cell && !cell->imageView()->image().isNull();
    }));
    const auto* stalled = cellOf(picker, share + "/slow.jpg");
    // Whether the silent picture is still listed is left open. If it is, its cell must be empty.
    if (stalled) {
        EXPECT_TRUE(stalled->imageView()->image().isNull()) << "its placeholder";
    }
    // Without a held request the mount was never touched, and the checks above would prove
    // nothing.
    EXPECT_GE(mount.stalls(), 1) << "the mount was asked, off the window's thread";
    saveScreenshot(window.get(), QStringLiteral("picker-desktop-mount-stalled-after-shown"));
    EXPECT_FALSE(watchdog.disarm()) << "the window waited on the mount until it was let go";
}

TEST_F(DesktopPickerScreens, APictureWhoseMountStopsAnsweringIsHandedOnWithoutHoldingTheWindow) {
    const QString share = pictures + "/网盘";
    QDir().mkpath(share);
    // Only reads are held, so the file can be found but its contents do not come.
    StalledMount mount(share, StalledMount::Stall::Read);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    // Checked and picked while the mount answered, handed on to be sent once it has stopped.
    PhotoAsset asset;
    asset.localIdentifier = asset.filePath = share + "/slow.jpg";
    asset.fileName = "slow.jpg";
    const auto item = RVPhotoItem::photoModelWithPHAsset(asset);
    // The item already has a thumbnail, as one picked from the grid would. Its name is taken from
    // this image when the file itself cannot be read.
    item->thumbPhoto = QImage(30, 20, QImage::Format_RGB32);
    MountWatchdog watchdog(mount, std::chrono::seconds(20));
    // The callback writes to these two by reference after the block below has ended, so they are
    // declared outside it.
    QList<RVPhotoItemPtr> handed;
    bool answered = false;
    {
        // No worker is free: the window's thread goes on, and neither asks the file nor answers.
        HeldWorkers workers;
        RVPhotoPickerExport::itemsWithoutOperation({item}, true, [&](const QList<RVPhotoItemPtr>& items) {
            handed = items;
            answered = true;
        });
        // Gives an answer that was queued to the window's thread the chance to arrive, so that the
        // check for no answer means something.
        processEvents();
        EXPECT_EQ(mount.stalls(), 0) << "the file was asked on the window's thread";
        EXPECT_FALSE(answered) << "measured on the window's thread";
    }
    // The workers are free again now. The answer has to come although the mount is still not
    // answering reads.
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_EQ(handed.size(), 1);
    // Named after its thumbnail, its length unknown: its send fails as that of an unreadable picture.
    EXPECT_TRUE(item->filename.endsWith(".png", Qt::CaseInsensitive)) << item->filename.toStdString();
    // Zero stands for a length that could not be found out, not for an empty file.
    EXPECT_EQ(item->filesize, 0);
    EXPECT_GE(mount.stalls(), 1) << "the file was asked, off the window's thread";
    EXPECT_FALSE(watchdog.disarm()) << "the window waited on the mount until it was let go";
}

// A picture whose mount stops answering when it is read: where a blank white tile would pass for
// a white picture and hide its white tick circle, the grid shows a grey placeholder with the
// circle on it, and the picture is picked as any other (its mount may answer by the send, which
// names what it leaves out).
TEST_F(DesktopPickerScreens, APictureThatCannotBeReadShowsAPlaceholderWithItsTickCircle) {
    addPicture("good.png", Qt::darkGreen);
    const QString share = pictures + "/网盘";
    QDir().mkpath(share);
    StalledMount mount(share, StalledMount::Stall::None);
    if (!mount.error().isEmpty()) {
        GTEST_SKIP() << "no stalled mount can be made here: " << mount.error().toStdString();
    }
    PhotoLibrary::shared().setRoot({});
    // Listed while the mount answered; its reads stop answering before the grid shows it again.
    auto* picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return picker->allArray().size() == 2 && !PhotoLibrary::shared().isScanning();
    }));
    // The first picker is closed before reads are held, so the second one has to show the picture
    // anew.
    window.reset();
    processEvents();
    mount.stallFromNow(StalledMount::Stall::Read);
    picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // Just the number of items is awaited here, unlike above, because the new reading may be
        // slowed by the mount.
        return picker->allArray().size() == 2;
    }));
    RVPhotoPickerPicListCell* stalled = nullptr;
    // The cell is fetched afresh in each round, since the grid may replace it while it loads. The
    // last one found is kept for the checks that follow.
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        stalled = cellOf(picker, share + "/slow.jpg");
        return stalled && stalled->isUnreadableShown();
    })) << "the picture that was never read looks like any other";
    EXPECT_TRUE(stalled->selectStatusView()->isVisible());
    EXPECT_TRUE(stalled->accessibleName().contains("无法读取")) << stalled->accessibleName().toStdString();
    // The sample lies 3 pixels in from the bottom left corner and serves as the colour of the
    // tile, both here and in the comparison with the circle.
    const QImage tile = stalled->grab().toImage();
    EXPECT_NE(tile.pixelColor(QPoint(3, tile.height() - 3)), QColor(Qt::white)) << "a blank white tile";
    // The circle stands out on the tile: its ring is whiter than the tile around it.
    const QRect circle = stalled->selectStatusView()->geometry();
    // Grabs this part of the cell rather than the circle's view alone, so the circle is drawn over
    // the tile as the user sees it.
    const QImage drawn = stalled->grab(circle).toImage();
    int whitest = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            whitest = std::max(whitest, drawn.pixelColor(x, y).lightness());
        }
    }
    // Lightness runs from 0 to 255, so the margin of 40 also limits the tile: at 200 the ring must
    // be above 240, and from 215 upwards no ring could pass.
    EXPECT_GT(whitest, tile.pixelColor(QPoint(3, tile.height() - 3)).lightness() + 40);
    saveScreenshot(window.get(), QStringLiteral("picker-desktop-unreadable-picture"));

    tap(stalled);
    EXPECT_EQ(picker->manager()->selectedArray().size(), 1);
    EXPECT_EQ(stalled->selectStatusView()->text(), "1");
    RVPhotoPickerPicListCell* good = cellOf(picker, pictures + "/good.png");
    ASSERT_NE(good, nullptr);
    EXPECT_FALSE(good->isUnreadableShown());
    EXPECT_TRUE(good->selectStatusView()->isVisible());
    // Releases the reads still held before the fixture is taken down, so that no worker is left
    // waiting on the mount.
    mount.letGo();
}

TEST_F(DesktopPickerScreens, PicturesAndVideosThatCannotBeSentAreLeftOutAndThePickerSaysWhich) {
    // One row of the table: how done hands the items back, what is tapped, what the client should
    // receive, and the text that names the rest.
    struct Case {
        bool withoutOperation;
        QStringList picked;
        QStringList sent;
        const char* says;
    };
    const QStringList all{"a.png", "gone.png", "巨大.jpg"};
    // The text depends on the outcome: it ends in 未发送 when something was still sent and in 无法发送
    // when nothing was. Reasons are grouped, with files that are too large named before unreadable
    // ones.
    const Case cases[] = {
        {true, {"a.png", "gone.mkv"}, {"a.png"}, "1个视频无法读取（gone.mkv），未发送"},
        {true, all, {"a.png"}, "1张图片大于64M（巨大.jpg），1张图片无法读取（gone.png），未发送"},
        {false, all, {"a.png"}, "1张图片大于64M（巨大.jpg），1张图片无法读取（gone.png），未发送"},
        {true,
         {"gone.png", "巨大.jpg"},
         {},
         "1张图片大于64M（巨大.jpg），1张图片无法读取（gone.png），无法发送"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        SCOPED_TRACE(c.withoutOperation ? "handed back at once" : "exported");
        // Each case deletes files, so the folder is built anew for every one.
        QDir(pictures).removeRecursively();
        QDir().mkpath(pictures);
        addPicture("a.png", Qt::darkGreen);
        addPicture("gone.png", Qt::darkBlue);
        ASSERT_TRUE(test_media::writeVideo(pictures + "/gone.mkv", QSize(160, 120), 72, false));
        // 65 MB named like a photo, more than a picture is ever read whole.
        const QString huge = pictures + "/巨大.jpg";
        QFile hole(huge);
        ASSERT_TRUE(hole.open(QIODevice::WriteOnly));
        hole.close();
        // 65 << 20 is 68157440 bytes, just over the 64 << 20 = 67108864 that the message gives as
        // the limit.
        ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), 65LL << 20), 0);
        PhotoLibrary::shared().reload();
        auto config = composerOptions();
        config->setIsSendWithoutOperation(c.withoutOperation);
        auto* picker = present(config, false);
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            // All four files are listed at first, including the video and the large one. A file
            // that cannot be sent is not refused in the grid.
            return picker->allArray().size() == 4 && !PhotoLibrary::shared().isScanning();
        }));
        for (const QString& name : c.picked) {
            tap(cellOf(picker, pictures + "/" + name));
        }
        // Stops here if a tap was refused. The later checks on what was left out would mislead
        // with fewer items picked.
        ASSERT_EQ(picker->manager()->selectedArray().size(), c.picked.size());
        // After they were picked: they can no longer be read.
        QFile::remove(pictures + "/gone.png");
        QFile::remove(pictures + "/gone.mkv");
        tap(picker->bottomBarView()->doneBtn());
        ASSERT_TRUE(waitFor([&] {
            settle(0.1);
            // An answer is expected even in the last case, where nothing can be sent: the client
            // then receives an empty list.
            return client->answers == 1;
        }));
        QStringList sent;
        for (const auto& item : client->exported) {
            sent << item->asset->fileName;
        }
        EXPECT_EQ(sent, c.sent);
        // Looked up on the window and not on the picker's view, because the message has to outlive
        // the picker, which closes after done.
        ProgressHUD* hud = ProgressHUD::HUDForView(window.get());
        ASSERT_TRUE(hud);
        EXPECT_TRUE(hud->detailsLabel()->text().contains(QString::fromUtf8(c.says)))
            << "it says which were left out: " << hud->detailsLabel()->text().toStdString();
        // The three values keep the file names apart: the first case gives 1-1-of-2 and the last
        // 1-0-of-2.
        saveScreenshot(window.get(), QStringLiteral("picker-desktop-unsendable-%1-%2-of-%3")
                                         .arg(c.withoutOperation)
                                         .arg(c.sent.size())
                                         .arg(c.picked.size()));
        window.reset();
        processEvents();
    }
}

TEST_F(DesktopPickerScreens, CellsFillEachRowFromTheLeft) {
    for (const auto& [profile, suffix] :
         {std::pair{DeviceProfile::iPhoneX(), "x"}, std::pair{DeviceProfile::iPhone8(), "8"}}) {
        SCOPED_TRACE(suffix);
        DeviceProfile::setCurrent(profile);
        // One and two leave a row partly filled, where cells could be spread out or centred. Six
        // gives a full row of four and a second row of two.
        for (const int count : {1, 2, 6}) {
            SCOPED_TRACE(count);
            QDir(pictures).removeRecursively();
            QDir().mkpath(pictures);
            for (int i = 0; i < count; ++i) {
                addPicture(QStringLiteral("p%1.png").arg(i), QColor::fromHsv(i * 50, 200, 200));
            }
            PhotoLibrary::shared().reload();
            auto* picker = present(composerOptions(), false);
            ASSERT_TRUE(waitFor([&] {
                settle(0.1);
                return picker->allArray().size() == count && !PhotoLibrary::shared().isScanning();
            }));
            UICollectionView* grid = picker->photoListView();
            std::map<int, std::vector<int>> rows; // top -> the left edges of its cells, in the grid
            QStringList ids;                      // cellOf() runs the event loop, which may replace the list
            for (const auto& item : picker->allArray()) {
                ids << item->asset->localIdentifier;
            }
            for (const QString& id : ids) {
                auto* cell = cellOf(picker, id);
                ASSERT_TRUE(cell);
                // Taking the difference of global positions gives the place within the grid,
                // however many views lie between the two.
                const QPoint at = cell->mapToGlobal(QPoint()) - grid->mapToGlobal(QPoint());
                // Rows are keyed by the exact top edge. A cell one pixel off would form a row of
                // its own and, unless it stood at the left, fail the check on the edge.
                rows[at.y()].push_back(at.x());
            }
            for (auto& [top, lefts] : rows) {
                // The items come in list order, which need not be the order on screen, so the
                // edges are sorted before neighbours are compared. No row is empty, as each is
                // created by adding a cell.
                std::sort(lefts.begin(), lefts.end());
                ASSERT_LE(lefts.size(), 4u);
                EXPECT_LE(lefts.front(), 2) << "a row starts at the left edge";
                for (size_t k = 1; k < lefts.size(); ++k) {
                    // Measured from left edge to left edge, so it is a cell of 90.5 plus its
                    // spacing, in whole pixels. Overlapping cells give less than 90, and a skipped
                    // place gives about twice as much.
                    const int gap = lefts[k] - lefts[k - 1];
                    EXPECT_GE(gap, 90);
                    EXPECT_LE(gap, 95) << "cells of row " << top << " sit side by side";
                }
            }
            if (count == 2) {
                saveScreenshot(window.get(), QStringLiteral("picker-desktop-two-pictures-%1").arg(suffix));
            }
            window.reset();
            processEvents();
        }
    }
}

TEST_F(DesktopPickerScreens, WithNoPicturesAtAllThePickerSaysSo) {
    PhotoLibrary::shared().setRoot({});
    auto* picker = present(composerOptions(), false);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        // Here the folder exists but is empty, so the picker can say so once the scan has found
        // nothing.
        return yf_placeholderContainer(picker->view()) != nullptr;
    }));
    auto* placeholder =
        qobject_cast<RVPlaceholderView*>(yf_placeholderContainer(picker->view())->placeHolderView());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->titleLabel()->text(), RVPhotoPickerPicListVC::kNoPhotosTitle);
    EXPECT_EQ(ProgressHUD::HUDForView(picker->view()), nullptr);
    saveScreenshot(window.get(), QStringLiteral("picker-no-pictures"));

    // A picture coming in takes the line away.
    addPicture("a.png", Qt::darkGreen);
    ASSERT_TRUE(waitFor([&] {
        settle(0.1);
        return picker->allArray().size() == 1;
    }));
    // Checked right after the list has its first item: the placeholder must leave with the change
    // that fills the grid.
    EXPECT_EQ(yf_placeholderContainer(picker->view()), nullptr);
}

// A cloud item finishing its download as the picker closes: the progress view's shrink ends
// after the view is gone, and nothing touches it.
TEST(PickerDownloadProgress, AViewFreedDuringItsShrinkIsNotTouchedWhenItEnds) {
    // Time moves just when the test advances it, so the deletion falls at an exact point of the
    // animation.
    VirtualTimeScope time;
    auto* host = new QWidget;
    host->resize(90, 90);
    // The progress view is a child of the host, so deleting the host deletes it too.
    auto* progress = new RVDownloadProgressView(host);
    progress->setGeometry(host->rect());
    host->show();
    progress->startAnima();
    progress->setProgress(1.0);
    // The full progress set above starts the shrink, and the host is deleted 0.05 seconds into it.
    // The lambda owns the host from here on, so nothing else may delete it.
    Clock::schedule(0.05, [host] { delete host; });
    // One second covers both the deletion and the end of the shrink, in that order.
    Clock::advance(1.0);
    // There is no value left to compare. A touch of the freed view would show as a crash or a
    // report from a memory checker.
    SUCCEED();
}
