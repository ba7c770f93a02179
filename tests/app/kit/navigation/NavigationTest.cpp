/*
 * Builds real controllers and bar views in a window and checks how they look and behave. The
 * fixture nests a root screen in a navigation controller, that in a tab controller and that in a
 * window, so a push is observed through both the screen's left bar item and the tab bar. The plain
 * tests need no controllers: they build bar views directly, compare child geometry with worked-out
 * numbers and click the buttons. The sheet test puts six bars on one widget and reads back texts,
 * positions and finally pixels. Stack changes come first and checks after, with virtual time moved
 * on where a tap starts the change.
 */
#include "Clock.h"
#include "ImageSequenceView.h"
#include "RVBigLogoNavigationView.h"
#include "RVButton.h"
#include "RVCustomCancelNavigationView.h"
#include "RVCustomNavigationView.h"
#include "RVLogoNavigationView.h"
#include "RVNavigationController.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIAlertController.h"
#include "UIBarButtonItem.h"
#include "UIBarCustomView.h"
#include "UIColorXXKit.h"
#include "UINavigationBar.h"
#include "UINavigationItem.h"
#include "UITabBarController.h"
#include "UIWindow.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Minimal screen whose rotation answers both come from one orientation mask, so a test can tell
// whose answer the navigation controller is passing on.
class Screen : public UIViewController {
public:
    explicit Screen(const QString& title, int orientations = int(UIInterfaceOrientation::Portrait))
        : m_orientations(orientations) {
        setTitle(title);
    }
    [[nodiscard]] int supportedInterfaceOrientations() const override { return m_orientations; }
    // Derived from the mask: exactly Portrait means no rotation, while any other value, such as
    // Portrait combined with both landscapes, allows it.
    [[nodiscard]] bool shouldAutorotate() const override {
        return m_orientations != int(UIInterfaceOrientation::Portrait);
    }

protected:
    // The label takes the title set in the constructor, so screenshots show which screen is on
    // top. The view is its parent and deletes it.
    void viewDidLoad() override {
        auto* label = new QLabel(title(), view());
        label->setGeometry(20, 20, 300, 40);
    }

private:
    int m_orientations;
};

// Recognises the button by its type: a left item counts when its custom view is an RVButton. No
// left item gives false, and so does an item without a custom view, because qobject_cast passes
// null through.
bool hasBackButton(UIViewController* controller) {
    const auto item = controller->navigationItem()->leftBarButtonItem();
    return item && qobject_cast<RVButton*>(item->customView());
}

// The window is held by value, while the screens and controllers are raw pointers joined into one
// tree under it. Members are destroyed in reverse order, so the virtual time scope, declared
// first, outlives the window and anything the window still does with time while closing.
class NavigationTest : public ::testing::Test {
protected:
    // Builds from the inside out, so the whole hierarchy is in place when the window is shown. The
    // root enters through the constructor and not through a push or setViewControllers, which is
    // why the first test can expect it to have no back button.
    void SetUp() override {
        root = new Screen("首页");
        navigation = new RVNavigationController(root);
        tabs = new UITabBarController;
        tabs->setViewControllers({navigation});
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
    }
    VirtualTimeScope time;
    UIWindow window;
    Screen* root = nullptr;
    RVNavigationController* navigation = nullptr;
    UITabBarController* tabs = nullptr;
};

} // namespace

TEST_F(NavigationTest, PushedScreensGetTheBackButtonAndHideTheTabBar) {
    EXPECT_FALSE(hasBackButton(root));
    EXPECT_FALSE(root->hidesBottomBarWhenPushed());
    EXPECT_FALSE(tabs->isTabBarHidden());

    // Pushed without animation, so the bar item and the hidden tab bar can be checked at once,
    // with no clock step.
    auto* detail = new Screen("详情");
    navigation->pushViewController(detail, false);
    EXPECT_TRUE(hasBackButton(detail));
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_TRUE(tabs->isTabBarHidden());
    const auto back = detail->navigationItem()->leftBarButtonItem()->customView();
    EXPECT_EQ(back->size(), QSize(40, 44));
    testing_support::saveScreenshot(&window, "navigation_bar_system");

    // The tap goes through the real button, so its wiring is tested as well as its presence. The
    // pop needs time to finish: one virtual second passes before the stack and the tab bar are
    // read.
    QTest::mouseClick(back, Qt::LeftButton);
    Clock::advance(1.0);
    EXPECT_EQ(navigation->viewControllers(), QList<UIViewController*>({root}));
    EXPECT_FALSE(tabs->isTabBarHidden());
}

// Tells new screens from known ones by removing the mark from a screen already on the stack: if
// setViewControllers treated every entry alike, the second screen would get its button back.
TEST_F(NavigationTest, SetViewControllersMarksOnlyTheNewOnes) {
    auto* second = new Screen("第二");
    navigation->pushViewController(second, false);
    second->navigationItem()->setLeftBarButtonItem(nullptr); // a screen that took its own left item
    auto* third = new Screen("第三");
    navigation->setViewControllers({root, second, third}, false);
    EXPECT_FALSE(hasBackButton(root));
    EXPECT_FALSE(hasBackButton(second)); // already on the stack: left alone
    EXPECT_TRUE(hasBackButton(third));
    EXPECT_TRUE(third->hidesBottomBarWhenPushed());

    // This controller never joins the window, so the test deletes it itself. Its single screen
    // separates two ways in: a root given to the constructor stays unmarked, the same kind of root
    // given through setViewControllers does not.
    auto fresh = new RVNavigationController;
    auto* newRoot = new Screen("新根");
    fresh->setViewControllers({newRoot}, false);
    EXPECT_TRUE(hasBackButton(newRoot)); // a new root through this call is marked too
    delete fresh;
}

TEST_F(NavigationTest, BarLookAndTheTopScreenDecidesRotation) {
    UINavigationBar* bar = navigation->navigationBar();
    EXPECT_EQ(bar->barTintColor(), QColor(Qt::white));
    EXPECT_EQ(bar->tintColor(), UIColorXXKit::textBlackColor());
    EXPECT_EQ(bar->titleColor(), UIColorXXKit::textBlackColor());
    EXPECT_EQ(bar->titleFont().pixelSize(), 18);
    EXPECT_TRUE(bar->titleFont().bold());
    EXPECT_EQ(bar->shadowColor().alpha(), 0);
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->itemSpacing(), RVNavigationController::kItemSpacing);

    // The orientations are bit flags, so the mask that comes back must equal the whole
    // combination, not just contain one of them.
    const int any = int(UIInterfaceOrientation::Portrait) | int(UIInterfaceOrientation::LandscapeLeft) |
                    int(UIInterfaceOrientation::LandscapeRight);
    auto* video = new Screen("视频", any);
    navigation->pushViewController(video, false);
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), any);
    EXPECT_TRUE(navigation->shouldAutorotate());
    auto* alert =
        UIAlertController::alertControllerWithTitle("提示", "确定删除?", UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle("确定", UIAlertActionStyle::Default, nullptr));
    // With the alert on top of the video screen the rotation answer falls back to portrait,
    // although the video screen itself still allows all three orientations. The status bar style
    // is asked of a different child: that stays the video screen while the alert is up.
    video->presentViewController(alert, false);
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), int(UIInterfaceOrientation::Portrait));
    EXPECT_EQ(navigation->childViewControllerForStatusBarStyle(), video);
}

TEST(NavigationViews, CustomBarsLayOutAndTapOnlyThroughTheirBlocks) {
    RVCustomNavigationView bar("扫一扫", 1);
    bar.resize(375, 88);
    bar.show(); // laid out on screen, as a screen's subview is
    EXPECT_EQ(bar.backBtn()->geometry(), QRect(5, 44, 44, 44));
    // isVisibleTo asks whether the button would show if the bar did, so it reports the button's
    // own hidden flag whatever the state of the window.
    EXPECT_FALSE(bar.rightBtn()->isVisibleTo(&bar));
    EXPECT_EQ(bar.titleLabel()->geometry().left(), 54);
    // QRect::right() is left + width - 1, hence the + 1. The title starts at 5 + 44 + 5 = 54 and
    // ends at 321, so it is 267 wide, and the hidden button's 44 points stay reserved.
    EXPECT_EQ(bar.titleLabel()->geometry().right() + 1, 375 - 5 - 44 - 5); // up to the hidden right button
    EXPECT_EQ(bar.titleLabel()->height(), 25);
    EXPECT_EQ(bar.titleLabel()->palette().color(QPalette::WindowText), QColor(Qt::white));
    QTest::mouseClick(bar.backBtn(), Qt::LeftButton); // no block: nothing happens
    int backs = 0;
    int rights = 0;
    bar.setDidClickBackBtnBlock([&] { ++backs; });
    bar.setDidClickRightBtnBlock([&] { ++rights; });
    // Giving the right button its images is what reveals it, so this has to come before the click
    // on it. Its block was set while it was still hidden and must survive the setup.
    bar.setupRightBtnWithNormalImage("btn_nav_delete_normal", "btn_nav_delete_pressed");
    EXPECT_TRUE(bar.rightBtn()->isVisibleTo(&bar));
    QTest::mouseClick(bar.backBtn(), Qt::LeftButton);
    QTest::mouseClick(bar.rightBtn(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(rights, 1);
    // Two calls must return the same view, so asking for it may not build a new one each time.
    EXPECT_EQ(bar.navBigView(), bar.navBigView());

    RVCustomCancelNavigationView cancel("选择文件");
    cancel.resize(375, 88);
    cancel.show();
    // 326 + 44 = 370, which leaves the same 5 points at the right edge that the back button has at
    // the left.
    EXPECT_EQ(cancel.cancelBtn()->geometry(), QRect(326, 44, 44, 44));
    EXPECT_EQ(cancel.titleLabel()->geometry().width(), 200);

    RVLogoNavigationView logo(QRect(0, 0, 375, 64), 0);
    logo.show();
    EXPECT_FALSE(logo.iconImageView()->isVisibleTo(&logo)); // the logo only places the button
    EXPECT_EQ(logo.iconImageView()->geometry(), QRect(20, 30, 146, 28));
    // The button ends 10 points short of the 375-point width, not 5 as in the cancel bar.
    EXPECT_EQ(logo.cancelBtn()->geometry().right() + 1, 365);
    RVBigLogoNavigationView big(QRect(0, 0, 375, 64), 1);
    big.show();
    big.setRightTitle("邀请好友");
    EXPECT_EQ(big.iconImageView()->geometry().size(), QSize(199, 37));
    // The label follows the logo: left margin 20, logo width 199 and a gap of 2 put it at 221.
    EXPECT_EQ(big.rightLabel()->geometry().left(), 20 + 199 + 2);
    EXPECT_EQ(big.rightLabel()->text(), "邀请好友");

    UIBarCustomView custom;
    EXPECT_EQ(custom.sizeHint(), QSize(90, 40));
}

// Every bar style on one sheet, as each stands at the top of a notched screen (88 points, the bar
// in the lower 44): light and dark, with a back button, a right button or a close button.
TEST(NavigationViews, EachBarStyleOnScreen) {
    QWidget sheet;
    // Each row takes 96 points for an 88-point bar, so 8 points of plain sheet separate neighbours
    // in the screenshot.
    sheet.resize(375, 6 * 96);
    sheet.setStyleSheet("QWidget#dark { background: #1C1919 } QWidget#light { background: white }");
    // Makes the strip a bar stands on. The object name selects the style sheet rule, so it is set
    // here, before the sheet is shown and styled. The sheet owns the strip and the strip owns its
    // bar.
    auto row = [&](int index, bool dark) {
        auto* backdrop = new QWidget(&sheet);
        backdrop->setObjectName(dark ? "dark" : "light");
        backdrop->setAttribute(Qt::WA_StyledBackground);
        backdrop->setGeometry(0, index * 96, 375, 88);
        return backdrop;
    };
    auto* light = new RVCustomNavigationView("照片", 0, row(0, false));
    light->setupRightBtnWithNormalImage("btn_nav_delete_normal", "btn_nav_delete_pressed");
    light->resize(375, 88);
    auto* dark = new RVCustomNavigationView("扫一扫", 1, row(1, true));
    dark->resize(375, 88);
    auto* cancel = new RVCustomCancelNavigationView("选择文件", row(2, false));
    cancel->resize(375, 88);
    auto* logo = new RVLogoNavigationView(QRect(0, 0, 375, 88), 0, row(3, false));
    auto* darkLogo = new RVLogoNavigationView(QRect(0, 0, 375, 88), 1, row(4, true));
    auto* big = new RVBigLogoNavigationView(QRect(0, 0, 375, 88), 0, row(5, false));
    big->setRightTitle("邀请好友");
    sheet.show();
    testing_support::saveScreenshot(&sheet, "navigation_bar_custom_styles");

    // The list has four entries for six bars because the two plain logo bars contribute no text.
    // The order is that of the rows from top to bottom.
    EXPECT_EQ(testing_support::textsOnScreen(&sheet),
              QStringList({"照片", "扫一扫", "选择文件", "邀请好友"}));
    EXPECT_EQ(testing_support::clippedTexts(&sheet), QStringList());
    // Child geometry is relative to the bar view, not to the sheet, so this one rectangle serves
    // all six rows.
    const QRect bar(0, 44, 375, 44); // below the status bar
    for (QWidget* view : std::initializer_list<QWidget*>{light, dark, cancel, logo, darkLogo, big}) {
        EXPECT_EQ(view->geometry(), QRect(0, 0, 375, 88)) << view->metaObject()->className();
    }
    for (QLabel* title : {light->titleLabel(), dark->titleLabel(), cancel->titleLabel()}) {
        SCOPED_TRACE(title->text().toStdString());
        EXPECT_TRUE(bar.contains(title->geometry()));
        // Integer division makes the middle 187, and QRect::center() rounds down as well, so one
        // point of tolerance absorbs the rounding.
        EXPECT_NEAR(title->geometry().center().x(), 375 / 2, 1);
    }
    // Every button sits in the bar on the side its job gives it. A logo bar's close button centres
    // on the logo, so its tap area may reach a point or two below the bar; its glyph stays inside.
    for (QWidget* button : std::initializer_list<QWidget*>{light->backBtn(), dark->backBtn()}) {
        EXPECT_TRUE(button->isVisibleTo(&sheet));
        EXPECT_TRUE(bar.contains(button->geometry()));
        // 375 / 4 is 93, so the centre must lie in the left quarter. The loop below asks for the
        // right quarter, beyond 281.
        EXPECT_LT(button->geometry().center().x(), 375 / 4);
    }
    for (QWidget* button :
         std::initializer_list<QWidget*>{light->rightBtn(), cancel->cancelBtn(), logo->cancelBtn(),
                                         darkLogo->cancelBtn(), big->cancelBtn()}) {
        EXPECT_TRUE(button->isVisibleTo(&sheet));
        EXPECT_TRUE(bar.contains(button->geometry().center()));
        EXPECT_GT(button->geometry().center().x(), 375 * 3 / 4);
    }
    EXPECT_FALSE(dark->rightBtn()->isVisibleTo(&sheet)); // no right button was set up
    // The dark style writes its title in white, the light one in a dark colour, so each reads.
    const QImage shot = sheet.grab().toImage();
    // Scans the title's rectangle in the grabbed image and returns its darkest and lightest grey.
    // The label is mapped to the sheet first, because its own position is relative to its bar.
    // Points are used directly as pixel positions, which assumes a device pixel ratio of 1.
    const auto titleInk = [&](QLabel* title) {
        int darkest = 255, lightest = 0;
        const QRect onSheet(title->mapTo(&sheet, QPoint(0, 0)), title->size());
        for (int y = onSheet.top(); y <= onSheet.bottom(); ++y) {
            for (int x = onSheet.left(); x <= onSheet.right(); ++x) {
                const int grey = qGray(shot.pixel(x, y));
                darkest = std::min(darkest, grey);
                lightest = std::max(lightest, grey);
            }
        }
        return std::pair(darkest, lightest);
    };
    // On a light strip the glyphs are the darkest pixels, so the first value is tested; on a dark
    // strip they are the lightest, so the second is. The #1C1919 strip has grey 26, so a value
    // over 200 has to come from the lettering.
    EXPECT_LT(titleInk(light->titleLabel()).first, 80);
    EXPECT_GT(titleInk(dark->titleLabel()).second, 200);
    EXPECT_LT(titleInk(big->rightLabel()).first, 80);
}
