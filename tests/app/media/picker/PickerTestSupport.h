/*
 * Puts a photo picker on screen over a generated library, drives it with mouse events sent
 * straight to its widgets, and records what it hands back. A test fills the library, calls
 * present, then finds cells, taps them and reads the client's record. present has to come before
 * the tap helpers, because it creates the window through which they map positions. Time is
 * virtual: waiting means advancing the Clock and running events, so animations and timers move on
 * only when a helper settles.
 */
#pragma once

// What the picker's screen tests share: the client that presents the picker and hears its
// result, a fixture over the generated library, and taps delivered through the window.
#include "DeviceProfile.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVNavigationController.h"
#include "RVPhotoPickerConfig.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVC.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "RVSignedInUser.h"
#include "ThumbnailCache.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UIImageView.h"
#include "UIWindow.h"

#include "Clock.h"
#include "TestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace picker_test {

using namespace testing_support;

// The client that presents the picker and receives its result.
class Client : public UIViewController, public RVPhotoPickerPicListVCDelegate {
public:
    // Both callbacks replace the list and add one to the same counter, so a test can tell one
    // answer from two, while only the last list is kept.
    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override {
        exported = items;
        ++answers;
    }
    void photoPickerFinishSelectPhotosWithoutOperation(const QList<RVPhotoItemPtr>& items, bool) override {
        exported = items;
        ++answers;
    }
    QList<RVPhotoItemPtr> exported;
    int answers = 0;
};

// The caller owns target and passes it again for the release. The press looks the widget up and
// the release reuses it, so both reach the same widget even if the press changed what lies under
// the point. Where no child is found, the window itself gets the event.
inline void send(QWidget* window, QEvent::Type type, QPoint at, QWidget*& target) {
    if (!target) {
        target = window->childAt(at);
    }
    if (!target) {
        target = window;
    }
    const QPointF local = target->mapFrom(window, QPointF(at));
    // Qt's buttons state leaves out the button whose release is being reported, hence NoButton on
    // release and LeftButton otherwise.
    QMouseEvent event(type, local, target->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class PickerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RVSignedInUser::setUid(10001);
        // The cache is shared by the whole process, so pictures from an earlier test would
        // otherwise still be there.
        ThumbnailCache::shared().clear();
    }
    void TearDown() override {
        // The window goes first and pending events run while the library root and user are still
        // set. Only then are the process-wide settings put back for the next test.
        window.reset();
        processEvents();
        PhotoLibrary::shared().setRoot({});
        RVSignedInUser::setUid(0);
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    // Call this before a present that waits for the grid, since that wait needs 18 assets in the
    // picker.
    void makeLibrary(const QString& authorization = "authorized") {
        photo_fixture::Options options;
        options.authorization = authorization;
        options.cloudRate = 2000; // slow enough to watch the progress
        photo_fixture::write(library.path(), options);
        PhotoLibrary::shared().setRoot(library.path());
    }

    // Presents the picker as a client does, and waits for its grid.
    RVPhotoPickerPicListVC* present(std::shared_ptr<RVPhotoPickerConfig> config, bool waitForGrid = true) {
        auto* picker = new RVPhotoPickerPicListVC;
        picker->setConfig(std::move(config));
        return present(picker, waitForGrid, true);
    }
    // Presents a picker made and set up beforehand (by name, say); the client is its delegate
    // only when asked.
    RVPhotoPickerPicListVC* present(RVPhotoPickerPicListVC* picker, bool waitForGrid, bool clientIsDelegate) {
        window = std::make_unique<UIWindow>();
        client = new Client;
        window->setRootViewController(client);
        window->makeKeyAndVisible();
        if (clientIsDelegate) {
            // Set before presenting, so the picker has its delegate from the moment it appears.
            picker->setDelegate(client);
        }
        client->presentViewController(new RVNavigationController(picker), true);
        settle();
        if (waitForGrid) {
            // Each poll moves the clock by 0.1 seconds. The asset count alone is not enough, as
            // the grid must also have laid out cells. EXPECT is used because ASSERT cannot return
            // from a function with a result.
            EXPECT_TRUE(waitFor([&] {
                settle(0.1);
                return picker->allArray().size() == 18 && !picker->photoListView()->visibleCells().isEmpty();
            }));
            settle();
        }
        return picker;
    }
    // Events run on both sides of the step: first so that queued work can start its timers, then
    // so that whatever came due is delivered.
    void settle(double seconds = 1.0) {
        processEvents();
        Clock::advance(seconds);
        processEvents();
    }
    // Thumbnails decode on worker threads: wait until the shown cells have pictures.
    void waitForThumbnails(RVPhotoPickerPicListVC* picker) {
        waitFor([&] {
            settle(0.05);
            for (UICollectionViewCell* cell : picker->photoListView()->visibleCells()) {
                if (static_cast<RVPhotoPickerPicListCell*>(cell)->imageView()->image().isNull()) {
                    return false;
                }
            }
            return true;
        });
    }
    // Scrolls without animation and settles before asking for the cell, so an item outside the
    // visible part can be found too. An id that the picker does not list gives null.
    RVPhotoPickerPicListCell* cellOf(RVPhotoPickerPicListVC* picker, const QString& id) {
        for (int i = 0; i < picker->allArray().size(); ++i) {
            if (picker->allArray()[i]->asset->localIdentifier == id) {
                const IndexPath path{0, i};
                picker->photoListView()->scrollToItemAtIndexPath(
                    path, UICollectionViewScrollPosition::CenteredVertically, false);
                settle(0.1);
                return static_cast<RVPhotoPickerPicListCell*>(
                    picker->photoListView()->cellForItemAtIndexPath(path));
            }
        }
        return nullptr;
    }
    QPoint centreOf(QWidget* widget) { return widget->mapTo(window.get(), widget->rect().center()); }
    void tap(QWidget* widget) {
        const QPoint at = centreOf(widget);
        QWidget* target = nullptr;
        send(window.get(), QEvent::MouseButtonPress, at, target);
        send(window.get(), QEvent::MouseButtonRelease, at, target);
        settle(0.5);
    }
    // Null both when nothing is presented and when the presented controller is not an alert.
    UIAlertController* shownAlert(UIViewController* presenter) {
        return qobject_cast<UIAlertController*>(presenter->presentedViewController());
    }

    // Declared first, so virtual time is in force before the other members are built and ends
    // after they are destroyed.
    VirtualTimeScope time;
    TempHome home;
    QTemporaryDir library;
    std::unique_ptr<UIWindow> window;
    // Set by present and null until then.
    Client* client = nullptr;
};

// Each call builds a new object, so a test may change its limits without touching another's.
inline std::shared_ptr<RVPhotoPickerConfig> composerOptions() {
    auto config = std::make_shared<RVPhotoPickerConfig>();
    config->setType(RVPhotoPickerConfig::kTypeBoth);
    config->setMaxNum(3);
    config->setVideoMaxNum(1);
    return config;
}

} // namespace picker_test
