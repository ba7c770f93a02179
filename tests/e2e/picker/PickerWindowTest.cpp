// The photo picker from a chat, through the window on both phones: two pictures ticked read as
// picked, each in its cell, the send button says how many it sends, and 编辑 reads on the bar;
// pictures and a video of the user's own folder that cannot be read are refused for what they are.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DesktopPictures.h"
#include "DeviceProfile.h"
#include "Permissions.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "ProgressHUD.h"
#include "RVButton.h"
#include "RVMessageItem.h"
#include "RVMessageKind.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerManager.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVC.h"
#include "ScreenChecks.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UICollectionView.h"
#include "UIKeyboardNavigation.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"

#include <QBuffer>
#include <QLabel>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace testing_support;

class PickerWindow : public ProfiledShellFixture {
protected:
    void SetUp() override {
        ProfiledShellFixture::SetUp();
        photo_fixture::write(m_library.path());
        PhotoLibrary::shared().setRoot(m_library.path());
        Permissions::shared().setStatus(PermissionKind::Photos, AuthorizationStatus::Authorized);
    }
    void TearDown() override {
        settle(1);
        ProfiledShellFixture::TearDown();
        PhotoLibrary::shared().setRoot({});
    }
    // 更多, then 图片, in a chat: the picker once its grid shows.
    RVPhotoPickerPicListVC* openPicker() {
        m_chat = openMorePanelInChatWith(kService);
        if (!m_chat) {
            return nullptr;
        }
        QWidget* pictures = control(QAccessible::Button, QStringLiteral("图片"));
        if (!pictures) {
            return nullptr;
        }
        tap(pictures);
        settle(1);
        UIViewController* top = root();
        while (top && top->presentedViewController()) {
            top = top->presentedViewController();
        }
        auto* stack = qobject_cast<UINavigationController*>(top);
        auto* picker =
            stack ? qobject_cast<RVPhotoPickerPicListVC*>(stack->viewControllers().value(0)) : nullptr;
        if (!picker || !advanceUntil([&] { return picker->photoListView()->visibleCells().size() >= 2; })) {
            return nullptr;
        }
        settle(0.5);
        return picker;
    }
    // The grid's first photo cells, in the order they show.
    static QList<RVPhotoPickerPicListCell*> photoCells(RVPhotoPickerPicListVC* picker) {
        QList<RVPhotoPickerPicListCell*> cells;
        for (UICollectionViewCell* cell : picker->photoListView()->visibleCells()) {
            auto* tile = qobject_cast<RVPhotoPickerPicListCell*>(cell);
            if (tile && tile->photoItem() && tile->photoItem()->subType == RVPhotoItem::kSubTypePhoto &&
                !tile->photoItem()->isICloud) {
                cells << tile;
            }
        }
        std::sort(cells.begin(), cells.end(), [](QWidget* a, QWidget* b) {
            return std::make_pair(a->y(), a->x()) < std::make_pair(b->y(), b->x());
        });
        return cells;
    }

    // The photo cell that shows the item now (the grid reloads its cells as picks change); null
    // when none does.
    static RVPhotoPickerPicListCell* cellShowing(RVPhotoPickerPicListVC* picker, const RVPhotoItemPtr& item) {
        for (RVPhotoPickerPicListCell* cell : photoCells(picker)) {
            if (cell->photoItem() == item) {
                return cell;
            }
        }
        return nullptr;
    }
    // The grid's cell of the file, by the name the library shows; null when it does not show.
    static RVPhotoPickerPicListCell* cellNamed(RVPhotoPickerPicListVC* picker, const QString& name) {
        for (UICollectionViewCell* cell : picker->photoListView()->visibleCells()) {
            auto* tile = qobject_cast<RVPhotoPickerPicListCell*>(cell);
            if (tile && tile->photoItem() && tile->photoItem()->asset &&
                tile->photoItem()->asset->fileName == name) {
                return tile;
            }
        }
        return nullptr;
    }

    QTemporaryDir m_library;
    QPointer<WQMT_BaseChatController> m_chat;
};

INSTANTIATE_TEST_SUITE_P(Devices, PickerWindow,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(PickerWindow, TwoTickedPicturesReadAsPickedAndTheSendButtonSaysHowMany) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVPhotoPickerPicListVC* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    const QList<RVPhotoPickerPicListCell*> cells = photoCells(picker);
    ASSERT_GE(cells.size(), 3);
    // The grid reloads its cells as picks change: a picture is found by what it shows.
    const RVPhotoItemPtr first = cells.at(0)->photoItem();
    const RVPhotoItemPtr second = cells.at(1)->photoItem();
    const RVPhotoItemPtr third = cells.at(2)->photoItem();
    const auto element = [&](const RVPhotoItemPtr& item) -> QAccessibleInterface* {
        RVPhotoPickerPicListCell* cell = cellShowing(picker, item);
        return cell ? QAccessible::queryAccessibleInterface(cell) : nullptr;
    };
    const auto tapPicture = [&](const RVPhotoItemPtr& item) {
        QAccessibleInterface* picture = element(item);
        ASSERT_NE(picture, nullptr);
        tap(qobject_cast<QWidget*>(picture->object()));
    };
    ASSERT_NO_FATAL_FAILURE(tapPicture(first));
    ASSERT_NO_FATAL_FAILURE(tapPicture(second));
    ASSERT_TRUE(first->selected && second->selected);

    const struct {
        RVPhotoItemPtr item;
        const char* ends;
        bool picked;
    } tiles[] = {{first, "，已选择第1张", true}, {second, "，已选择第2张", true}, {third, "", false}};
    for (const auto& tile : tiles) {
        QAccessibleInterface* picture = element(tile.item);
        ASSERT_NE(picture, nullptr) << tile.ends;
        const QString name = picture->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(QStringLiteral("照片，"))) << name.toStdString();
        EXPECT_EQ(name.contains(QStringLiteral("已选择")), tile.picked) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QString::fromUtf8(tile.ends))) << name.toStdString();
        EXPECT_EQ(picture->state().selected, tile.picked) << name.toStdString();
    }

    RVPhotoPickerBarView* bar = picker->bottomBarView();
    const auto sendSays = [&](const QString& count) {
        const QString send = QAccessible::queryAccessibleInterface(bar->doneBtn())->text(QAccessible::Name);
        return UIAccessibility::says(send, count) && UIAccessibility::says(send, QStringLiteral("发送"));
    };
    EXPECT_TRUE(sendSays(QStringLiteral("2")));
    EXPECT_FALSE(bar->editBtn()->isEnabled()) << "two pictures are not edited";
    EXPECT_GE(drawnContrast(bar->editBtn()), 3.0) << "编辑 is drawn too light to read";
    EXPECT_EQ(UIAccessibilityAudit::report(window()).toStdString(), "");
    saveScreenshot(window(), QStringLiteral("e2e-picker-two-ticked-%1").arg(device()));

    // Unticking the first renumbers the second, which alone reads as picked.
    ASSERT_NO_FATAL_FAILURE(tapPicture(first));
    ASSERT_NE(element(first), nullptr);
    ASSERT_NE(element(second), nullptr);
    EXPECT_FALSE(element(first)->state().selected);
    EXPECT_TRUE(element(second)->state().selected);
    EXPECT_TRUE(element(second)->text(QAccessible::Name).endsWith(QStringLiteral("，已选择第1张")));
    EXPECT_TRUE(sendSays(QStringLiteral("1")));
    EXPECT_TRUE(bar->editBtn()->isEnabled()) << "one picture may be edited";
    saveScreenshot(window(), QStringLiteral("e2e-picker-one-ticked-%1").arg(device()));
}

// The user's own Pictures folder holds a picture, a JPEG cut short inside its head and a 5 KB
// video cut short before its index. The video is refused as one that cannot be read (not as one too short);
// the cut picture is picked as any other, marked 无法读取, and the send leaves it out and says so: the chat
// gets the good picture alone, and no failed bubble.
TEST_P(PickerWindow, PicturesAndAVideoThatCannotBeReadAreRefusedForWhatTheyAre) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    QTemporaryDir home;
    DesktopPictures pictures(home.path());
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(pictures.path + "/好.png", "PNG"));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPEG", 90));
    writeFile(pictures.path + "/截断.jpg", jpeg.left(300));
    // An MP4 cut short before its index, as a download that broke off leaves it: its type box,
    // then 5 KB of its media data.
    QByteArray mp4 = QByteArray::fromHex("000000186674797069736f6d0000020069736f6d6d703431");
    const int media = 5 * 1024 - int(mp4.size());
    mp4 += QByteArray::fromHex(QByteArray::number(media, 16).rightJustified(8, '0')) + "mdat";
    mp4 += QByteArray(media - 8, '\x5a');
    writeFile(pictures.path + "/坏.mp4", mp4);

    RVPhotoPickerPicListVC* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(
        advanceUntil([&] { return picker->allArray().size() == 3 && !PhotoLibrary::shared().isScanning(); }));
    settle(0.5);
    const qsizetype messagesBefore = m_chat->messageArray().size();

    RVPhotoPickerPicListCell* video = nullptr;
    ASSERT_TRUE(advanceUntil([&] {
        video = cellNamed(picker, "坏.mp4");
        return video && video->isUnreadableShown();
    })) << "the broken video is not marked";
    tap(video);
    UIAlertController* alert = picker->warningAlertCtl();
    ASSERT_NE(alert, nullptr) << "the broken video was picked";
    EXPECT_EQ(alert->title().toStdString(), RVPhotoPickerManager::kUnreadableVideoText.toStdString());
    saveScreenshot(window(), QStringLiteral("e2e-picker-unreadable-video-%1").arg(device()));
    alert->triggerAction(alert->actions().first());
    settle(0.5);
    EXPECT_TRUE(picker->manager()->selectedArray().isEmpty());

    for (const QString name : {"好.png", "截断.jpg"}) {
        RVPhotoPickerPicListCell* cell = cellNamed(picker, name);
        ASSERT_NE(cell, nullptr) << name.toStdString();
        tap(cell);
    }
    ASSERT_EQ(picker->manager()->selectedArray().size(), 2);
    ASSERT_TRUE(advanceUntil([&] {
        RVPhotoPickerPicListCell* cut = cellNamed(picker, "截断.jpg");
        return cut && cut->isUnreadableShown();
    })) << "the cut picture is not marked";
    saveScreenshot(window(), QStringLiteral("e2e-picker-unreadable-picked-%1").arg(device()));

    tap(picker->bottomBarView()->doneBtn());
    const auto hudSays = [&] {
        const ProgressHUD* hud = ProgressHUD::HUDForView(window());
        return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
    };
    ASSERT_TRUE(advanceUntil([&] { return hudSays().contains(QStringLiteral("无法读取")); }))
        << "the send said nothing of what it left out: " << hudSays().toStdString();
    EXPECT_TRUE(hudSays().contains(QStringLiteral("1张图片无法读取（截断.jpg），未发送")))
        << hudSays().toStdString();
    saveScreenshot(window(), QStringLiteral("e2e-picker-unreadable-sent-%1").arg(device()));
    ASSERT_TRUE(advanceUntil(
        [&] {
            const auto messages = m_chat->messageArray();
            return messages.size() == messagesBefore + 1 &&
                   messages.last()->status == quint64(RVMessageStatus::Sent);
        },
        30))
        << "the good picture did not go alone";
    const auto sent = m_chat->messageArray().last();
    EXPECT_EQ(sent->msgType, quint64(RVMessageKind::Picture));
    for (const auto& message : m_chat->messageArray()) {
        EXPECT_NE(message->status, quint64(RVMessageStatus::Failed)) << message->filename.toStdString();
    }
}

// Each photo of the grid has a name of its own (its kind, its place in the grid, its date), so a
// reader tells them apart; Return on one picks it, as a tap does, and a reader is told: the tile
// reads selected, with its number, and a state change says so; Return again unpicks it.
TEST_P(PickerWindow, EachPhotoIsNamedApartAndReturnTellsThatItIsPicked) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVPhotoPickerPicListVC* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    const QList<RVPhotoPickerPicListCell*> cells = photoCells(picker);
    ASSERT_GE(cells.size(), 3);
    QSet<QString> names;
    for (RVPhotoPickerPicListCell* cell : cells) {
        const QString name = QAccessible::queryAccessibleInterface(cell)->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(QStringLiteral("照片，")) || name.startsWith(QStringLiteral("GIF，")))
            << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("/%1").arg(picker->allArray().size())))
            << name.toStdString();
        EXPECT_TRUE(name.contains(QStringLiteral("年"))) << "no date in " << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), cells.size()) << "photos share a name";

    const RVPhotoItemPtr item = cells.first()->photoItem();
    const auto cellOfItem = [&] { return cellShowing(picker, item); };
    QApplication::setActiveWindow(window());
    for (int i = 0; i < 20 && UIKeyboardNavigation::shared().current().widget != cellOfItem(); ++i) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window(), Qt::Key_Tab);
        settle(0.2);
    }
    ASSERT_EQ(UIKeyboardNavigation::shared().current().widget, cellOfItem()) << "Tab never came to the photo";
    for (const bool picked : {true, false}) {
        SCOPED_TRACE(picked ? "picked" : "unpicked");
        AccessibleEvents events;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle(0.5);
        ASSERT_EQ(item->selected, picked) << "Return did not do what a tap does";
        RVPhotoPickerPicListCell* cell = cellOfItem();
        ASSERT_NE(cell, nullptr);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(cell);
        EXPECT_EQ(element->state().selected, picked);
        EXPECT_EQ(element->text(QAccessible::Name).contains(QStringLiteral("已选择第1张")), picked)
            << element->text(QAccessible::Name).toStdString();
        EXPECT_GE(events.countFor(QAccessible::StateChanged, cell), 1) << "a reader was not told";
        if (picked) {
            saveScreenshot(window(), QStringLiteral("e2e-picker-return-picks-%1").arg(device()));
        }
    }
}
