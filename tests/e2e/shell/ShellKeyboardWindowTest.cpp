// The app by keyboard alone through a real window: a private X display with a window manager,
// keys sent to the X server, on both phone profiles.
#include "PrivateDesktop.h"
#include "ShellKeyboardFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "CycleScrollView.h"
#include "HvBarrageRandom.h"
#include "RVHomePageContainerController.h"
#include "RVHomePageContainerHead.h"
#include "ScreenChecks.h"
#include "UIKeyboardNavigation.h"
#include "UIWindow.h"

#include <QApplication>
#include <QDateTime>

using namespace testing_support;

namespace {

// Before anything opens the display.
const QString kDesktopError = PrivateDesktop::start();

class ShellKeyboardWindow : public ShellKeyboard {
protected:
    void SetUp() override {
        if (!kDesktopError.isEmpty()) {
            GTEST_SKIP() << "no private desktop: " << kDesktopError.toStdString();
        }
        ShellKeyboard::SetUp();
    }
    void TearDown() override {
        if (kDesktopError.isEmpty()) {
            ShellKeyboard::TearDown();
        }
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Phones, ShellKeyboardWindow, ::testing::Values(0, 1), ShellKeyboard::phoneName);

// Tabbed to with the keys of the X server, the job carousel stands still while it has the focus,
// also while the window manager has put another window in front; the focus is on it again, and
// on nothing else, once its window is back in front.
TEST_P(ShellKeyboardWindow, TheJobCarouselStandsStillUnderTheFocusWithItsWindowBehindAnother) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    HvBarrageRandom::seed(7);
    launch();
    ASSERT_TRUE(advanceUntil([this] { return home() && home()->jobList().size() > 1; }));
    QWidget* window = delegate->window();
    ASSERT_TRUE(PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(window->winId())}));
    ASSERT_TRUE(advanceUntil([&] { return window->isActiveWindow(); }));
    CycleScrollView* carousel = home()->headerView()->jobCycleView();
    for (int i = 0; i < 10 && QApplication::focusWidget() != carousel; ++i) {
        const UIKeyboardNavigation::Target before = UIKeyboardNavigation::shared().current();
        ASSERT_TRUE(PrivateDesktop::xdotool({"key", "Tab"}));
        ASSERT_TRUE(advanceUntil([&] { return !(UIKeyboardNavigation::shared().current() == before); }));
    }
    ASSERT_EQ(QApplication::focusWidget(), carousel) << focusedLabel().toStdString();

    QWidget other;
    other.setWindowTitle(QStringLiteral("另一个窗口"));
    other.resize(300, 200);
    other.show();
    ASSERT_TRUE(PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(other.winId())}));
    ASSERT_TRUE(advanceUntil([&] { return other.isActiveWindow(); }));
    const int shown = carousel->currentIndex();
    AccessibleEvents events;
    advanceFor(3 * CycleScrollView::kDefaultInterval);
    EXPECT_EQ(carousel->currentIndex(), shown) << "it turned under the focus";
    EXPECT_EQ(events.count(QAccessible::DescriptionChanged, carousel), 0);

    ASSERT_TRUE(PrivateDesktop::xdotool({"windowactivate", "--sync", QString::number(window->winId())}));
    ASSERT_TRUE(advanceUntil([&] { return window->isActiveWindow() && QApplication::focusWidget(); }));
    EXPECT_EQ(QApplication::focusWidget(), carousel)
        << "the focus came back to " << focusedLabel().toStdString();
    saveScreenshot(window, shot("job-carousel-window"));
}
