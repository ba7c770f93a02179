// The photo picker from a chat, through the window on both phones: two pictures ticked read as
// picked, each in its cell, the send button says how many it sends, and 编辑 reads on the bar.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "Permissions.h"
#include "PhotoLibrary.h"
#include "PhotoLibraryFixture.h"
#include "RVButton.h"
#include "RVPhotoItem.h"
#include "RVPhotoPickerBarView.h"
#include "RVPhotoPickerPicListCell.h"
#include "RVPhotoPickerPicListVC.h"
#include "ScreenChecks.h"
#include "UIAccessibility.h"
#include "UIAccessibilityAudit.h"
#include "UICollectionView.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "WQMT_BaseChatController.h"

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
        if (!openMorePanelInChatWith(kService)) {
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

    QTemporaryDir m_library;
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
        for (RVPhotoPickerPicListCell* cell : photoCells(picker)) {
            if (cell->photoItem() == item) {
                return QAccessible::queryAccessibleInterface(cell);
            }
        }
        return nullptr;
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
        const char* name;
        bool picked;
    } tiles[] = {
        {first, "照片，已选择第1张", true}, {second, "照片，已选择第2张", true}, {third, "照片", false}};
    for (const auto& tile : tiles) {
        QAccessibleInterface* picture = element(tile.item);
        ASSERT_NE(picture, nullptr) << tile.name;
        EXPECT_EQ(picture->text(QAccessible::Name).toStdString(), tile.name);
        EXPECT_EQ(picture->state().selected, tile.picked) << tile.name;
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
    EXPECT_EQ(element(second)->text(QAccessible::Name).toStdString(), "照片，已选择第1张");
    EXPECT_TRUE(sendSays(QStringLiteral("1")));
    EXPECT_TRUE(bar->editBtn()->isEnabled()) << "one picture may be edited";
    saveScreenshot(window(), QStringLiteral("e2e-picker-one-ticked-%1").arg(device()));
}
