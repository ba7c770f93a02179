// The feedback form through a real window (a private X display with a window manager), with the
// mouse and keys a person uses, on both phones.
#include "PrivateDesktop.h"
#include "ShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DeviceProfile.h"
#include "PlaceholderTextView.h"
#include "RVChargebackImageCell.h"
#include "RVChargebackInputCell.h"
#include "RVFeedbackController.h"
#include "RVGradientButton.h"
#include "RVMineController.h"
#include "RVTabBarController.h"
#include "SoftKeyboard.h"
#include "UICollectionView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"

#include <QDateTime>
#include <QLabel>

#include <algorithm>

using namespace testing_support;

namespace {

// Before anything opens the display.
const QString kDesktopError = PrivateDesktop::start();

class FeedbackThroughTheWindow : public ShellFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!kDesktopError.isEmpty()) {
            GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
        }
        m_before = DeviceProfile::current();
        DeviceProfile::setCurrent(DeviceProfile::named(QString::fromUtf8(GetParam())));
        ShellFixture::SetUp();
    }
    void TearDown() override {
        if (kDesktopError.isEmpty()) {
            ShellFixture::TearDown();
            DeviceProfile::setCurrent(m_before);
        }
    }
    [[nodiscard]] UINavigationController* mineStack() const {
        return qobject_cast<UINavigationController*>(tabBar()->viewControllers().value(3));
    }
    // The feedback form from 我的, in an active window.
    RVFeedbackController* openFeedback() {
        launchSignedIn();
        if (HasFatalFailure() || !waitForSignedInLink()) {
            return nullptr;
        }
        tabBar()->setSelectedIndex(3);
        RVMineController* mine = nullptr;
        if (!advanceUntil(
                [&] { return (mine = qobject_cast<RVMineController*>(mineStack()->topViewController())); })) {
            return nullptr;
        }
        mine->listTableView()->selectFromUser({0, 2});
        RVFeedbackController* form = nullptr;
        if (!advanceUntil([&] {
                form = qobject_cast<RVFeedbackController*>(mineStack()->topViewController());
                return form && !mineStack()->isTransitioning();
            })) {
            return nullptr;
        }
        PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(delegate->window()->winId())});
        return form;
    }

private:
    DeviceProfile m_before;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Phones, FeedbackThroughTheWindow, ::testing::Values("x", "8"));

// After typing the remark, the one tap that closes the keyboard is also the tap on what it landed
// on: 添加图片, brought above the keyboard by a drag as a person does, offers its sources at once.
TEST_P(FeedbackThroughTheWindow, AFirstTapAfterTypingOnAddPictureOffersItsSources) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVFeedbackController* form = openFeedback();
    ASSERT_NE(form, nullptr);
    auto* inputRow = qobject_cast<RVChargebackInputCell*>(form->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(inputRow, nullptr);
    PlaceholderTextView* remark = inputRow->textView();
    ASSERT_TRUE(PrivateDesktop::click(remark, remark->rect().center()));
    ASSERT_TRUE(PrivateDesktop::type("night mode"));
    ASSERT_TRUE(advanceUntil(
        [&] { return remark->toPlainText() == "night mode" && SoftKeyboard::shared().isVisible(); }));
    advanceFor(1.0);

    QLabel* title = inputRow->titleLabel();
    ASSERT_TRUE(PrivateDesktop::drag(title, title->rect().center(), title->rect().center() - QPoint(0, 150)));
    advanceFor(1.5);
    auto* imageRow = qobject_cast<RVChargebackImageCell*>(form->tableView()->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(imageRow, nullptr);
    QWidget* tile = imageRow->mCollectionView()->cellForItemAtIndexPath({0, 0});
    ASSERT_NE(tile, nullptr);
    QWidget* window = delegate->window();
    const QRect shown(tile->mapTo(window, QPoint(0, 0)), tile->size());
    ASSERT_LE(shown.center().y(), form->applyBtn()->mapTo(window, QPoint(0, 0)).y())
        << "the drag left 添加图片 under the raised button";
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    ASSERT_TRUE(PrivateDesktop::click(tile, QPoint(tile->width() / 2, tile->height() / 4)));
    EXPECT_TRUE(advanceUntil([&] { return form->presentedViewController() != nullptr; }, 2))
        << "the first tap only closed the keyboard";
    advanceFor(1.0);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    saveScreenshot(window, QStringLiteral("settings-window-add-picture-first-tap-%1").arg(GetParam()));
}

// Dragged as far as it goes with the keyboard up, the form ends at its last row (添加图片), never
// on a blank page below it; the first tap there offers the picture's sources, and once the
// keyboard has gone the form still ends at that row.
TEST_P(FeedbackThroughTheWindow, TheFormEndsAtItsLastRowAfterDragsWithTheKeyboardUp) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    RVFeedbackController* form = openFeedback();
    ASSERT_NE(form, nullptr);
    UITableView* table = form->tableView();
    auto* inputRow = qobject_cast<RVChargebackInputCell*>(table->cellForRowAtIndexPath({0, 1}));
    ASSERT_NE(inputRow, nullptr);
    PlaceholderTextView* remark = inputRow->textView();
    ASSERT_TRUE(PrivateDesktop::click(remark, remark->rect().center()));
    ASSERT_TRUE(PrivateDesktop::type("abc"));
    ASSERT_TRUE(
        advanceUntil([&] { return remark->toPlainText() == "abc" && SoftKeyboard::shared().isVisible(); }));
    advanceFor(1.0);
    QWidget* window = delegate->window();
    // The blank below the last row, in points, of a form scrolled from its start (a form shorter
    // than the screen shows blank under it unscrolled).
    const auto blankBelow = [&] {
        if (table->contentOffset().y() <= table->minimumContentOffset().y() + 0.5) {
            return 0;
        }
        auto* imageRow = table->cellForRowAtIndexPath({0, 2});
        const int tableBottom = table->mapTo(window, QPoint(0, table->height())).y();
        if (!imageRow) {
            return tableBottom - table->mapTo(window, QPoint(0, 0)).y();
        }
        return std::max(0, tableBottom - imageRow->mapTo(window, QPoint(0, imageRow->height())).y());
    };
    for (int i = 0; i < 2; ++i) {
        const QPoint middle(table->width() / 2, table->height() / 2);
        ASSERT_TRUE(PrivateDesktop::drag(table, middle, middle - QPoint(0, 250)));
        advanceFor(1.5);
    }
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    EXPECT_LE(blankBelow(), 1) << "the form was dragged past its end, offset " << table->contentOffset().y();
    saveScreenshot(window, QStringLiteral("settings-window-feedback-dragged-to-end-%1").arg(GetParam()));

    auto* imageRow = qobject_cast<RVChargebackImageCell*>(table->cellForRowAtIndexPath({0, 2}));
    ASSERT_NE(imageRow, nullptr);
    QWidget* tile = imageRow->mCollectionView()->cellForItemAtIndexPath({0, 0});
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(PrivateDesktop::click(tile, tile->rect().center()));
    EXPECT_TRUE(advanceUntil([&] { return form->presentedViewController() != nullptr; }, 2))
        << "the first tap only closed the keyboard";
    advanceFor(1.0);
    EXPECT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_LE(blankBelow(), 1) << "the keyboard went and the form stayed past its end, offset "
                               << table->contentOffset().y();
    saveScreenshot(window, QStringLiteral("settings-window-feedback-sheet-after-drags-%1").arg(GetParam()));
}
