// The app used by keyboard alone, on both phone profiles: the consent alert that cannot be
// escaped, the home carousel and the goods detail walked by Tab, and each agreement's own page.
#include "ShellKeyboardFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "CycleScrollView.h"
#include "DeviceProfile.h"
#include "HvBarrageRandom.h"
#include "ProgressHUD.h"
#include "RVEditTextController.h"
#include "RVGoodsDetailController.h"
#include "RVHomePageContainerController.h"
#include "RVHomePageContainerHead.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WebContent.h"
#include "WebEngineAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <iostream>
#include <memory>
#include <optional>

using namespace testing_support;

INSTANTIATE_TEST_SUITE_P(Phones, ShellKeyboard, ::testing::Values(0, 1), ShellKeyboard::phoneName);

namespace {

// As the client's main does: before the program's first web page, since the engine reads it once.
class WebEngineAccessibilityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { web_engine_accessibility::prepare(); }
};
const auto* const kWebEngineAccessibility =
    ::testing::AddGlobalTestEnvironment(new WebEngineAccessibilityEnvironment);

// The page's answer to the script, or an invalid value when none came in time.
QVariant askPage(RVWebViewController* page, const QString& script) {
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->webView()->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    waitFor([&] { return answer->has_value(); }, kWebPagePatienceMs);
    return answer->value_or(QVariant());
}

// Once the page has drawn what it shows now (two frames on), for a screenshot.
bool pageDrawn(RVWebViewController* page) {
    askPage(page,
            QStringLiteral("window.drawnForTest = false; requestAnimationFrame(function () {"
                           " requestAnimationFrame(function () { window.drawnForTest = true; }); }); 0"));
    return waitFor([&] { return askPage(page, QStringLiteral("window.drawnForTest === true")).toBool(); },
                   kWebPagePatienceMs);
}

} // namespace

// Escape leaves the consent unanswered on screen, also from an agreement's page, which goes
// back to it; the links come in the order of the text, and each opens its own agreement.
TEST_P(ShellKeyboard, TheConsentCannotBeEscapedAndEachAgreementOpensItsOwnPage) {
    VirtualTimeScope time;
    RVPrivacyPolicyAlertController* consent = launchToConsent();
    ASSERT_NE(consent, nullptr);
    QApplication::setActiveWindow(delegate->window());
    const auto stillAsking = [&] {
        auto* navigation = qobject_cast<UINavigationController*>(presented());
        return navigation && navigation->topViewController() == consent && consent->view()->isVisible() &&
               !UserDefaults::standard().boolForKey(RVPrivacyPolicyAlertController::kAgreeKey);
    };
    pressKey(Qt::Key_Escape);
    settle(1);
    EXPECT_TRUE(stillAsking()) << "Escape answered the consent";

    const QStringList links =
        UIAccessibilityAudit::tabWalk(delegate->window()).filter(QStringLiteral("Link '"));
    EXPECT_EQ(links, QStringList({"Link '《沃澜奇隐私权政策》'", "Link '《沃澜奇用户协议》'",
                                  "Link '《沃澜奇法律声明》'", "Link '《沃澜奇网平台服务协议》'"}));

    const QList<QPair<QString, QString>> pages = {{"《沃澜奇隐私权政策》", "沃澜奇隐私权政策"},
                                                  {"《沃澜奇用户协议》", "用户服务协议"},
                                                  {"《沃澜奇法律声明》", "沃澜奇法律声明"},
                                                  {"《沃澜奇网平台服务协议》", "沃澜奇网平台服务协议"}};
    for (const auto& [link, title] : pages) {
        ASSERT_TRUE(tabTo(QStringLiteral("Link '%1'").arg(link))) << link.toStdString();
        pressKey(Qt::Key_Return);
        auto* navigation = qobject_cast<UINavigationController*>(presented());
        ASSERT_NE(navigation, nullptr);
        auto* page = qobject_cast<RVWebViewController*>(navigation->topViewController());
        ASSERT_NE(page, nullptr) << "Return on " << link.toStdString() << " opened nothing";
        EXPECT_TRUE(advanceUntil([&] { return page->title() == title; }, 60, 0.1, kWebPagePatienceMs))
            << link.toStdString() << " shows " << page->title().toStdString();
        settle(1);
        pressKey(Qt::Key_Escape);
        settle(1);
        EXPECT_TRUE(stillAsking()) << "Escape on " << link.toStdString() << " did not return to the consent";
        pressKey(Qt::Key_Escape);
        settle(1);
        EXPECT_TRUE(stillAsking());
    }
    saveScreenshot(delegate->window(), shot("consent"));
}

// The job carousel is one stop, its card turned by the arrows; Tab goes on to the goods and the
// tab bar.
TEST_P(ShellKeyboard, HomeTabLeavesTheJobCarouselAndReachesTheGoodsAndTheTabBar) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    HvBarrageRandom::seed(7);
    launch();
    ASSERT_TRUE(advanceUntil([this] { return home() && home()->categoryList().size() == 5; }));
    settle(1);
    QApplication::setActiveWindow(delegate->window());
    ASSERT_TRUE(tabTo(QStringLiteral("Button '更多兼职'")));
    pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '兼职'"));
    QAccessibleInterface* carousel =
        UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    ASSERT_NE(carousel, nullptr);
    const QString first = carousel->text(QAccessible::Value);
    EXPECT_TRUE(first.contains(QStringLiteral("轮播第 1 页"))) << first.toStdString();
    pressKey(Qt::Key_Right);
    EXPECT_TRUE(carousel->text(QAccessible::Value).contains(QStringLiteral("第 2 页")))
        << carousel->text(QAccessible::Value).toStdString();
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '兼职'")) << "the arrows stay in the carousel";
    pressKey(Qt::Key_Left);
    EXPECT_EQ(carousel->text(QAccessible::Value), first);
    saveScreenshot(delegate->window(), shot("home-carousel"));

    pressKey(Qt::Key_Tab);
    EXPECT_EQ(focusedLabel(), QStringLiteral("Button '更多赚奖金商品'"));
    const QStringList rest = UIAccessibilityAudit::tabWalk(delegate->window());
    EXPECT_TRUE(rest.contains(QStringLiteral("PageTab '全部'"))) << rest.join(", ").toStdString();
    EXPECT_FALSE(rest.filter(QStringLiteral("ListItem '")).isEmpty())
        << "no goods: " << rest.join(", ").toStdString();
    EXPECT_TRUE(rest.contains(QStringLiteral("PageTab '我的'"))) << rest.join(", ").toStdString();
    EXPECT_EQ(rest.count(QStringLiteral("Button '兼职'")), 1) << rest.join(", ").toStdString();

    // A screen reader meets the page in the same order: banner, jobs, categories, goods.
    QStringList tree;
    flatten(QAccessible::queryAccessibleInterface(home()->view()), tree);
    const qsizetype banner = tree.indexOf(QStringLiteral("Button '广告'"));
    const qsizetype jobs = tree.indexOf(QStringLiteral("Button '兼职'"));
    const qsizetype categories = tree.indexOf(QStringLiteral("PageTab '全部'"));
    const qsizetype goods = tree.indexOf(QRegularExpression(QStringLiteral("ListItem '.*")));
    EXPECT_TRUE(banner >= 0 && banner < jobs && jobs < categories && categories < goods)
        << banner << " " << jobs << " " << categories << " " << goods << ": "
        << tree.join(", ").toStdString();
}

// 更多兼职 by Return chooses the jobs tab, whose first stop takes the focus from the home tab that
// no longer shows, and a screen reader is told of it.
TEST_P(ShellKeyboard, MoreJobsByReturnLeavesTheFocusOnTheJobsTab) {
    VirtualTimeScope time;
    ASSERT_TRUE(launchOnHome());
    settle(1);
    QApplication::setActiveWindow(delegate->window());
    ASSERT_TRUE(tabTo(QStringLiteral("Button '更多兼职'")));
    QWidget* more = QApplication::focusWidget();
    ScreenReaderFocus reader;
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return tabBar()->selectedIndex() == 1; })) << "更多兼职 chose no tab";
    UIViewController* jobs = tabBar()->selectedViewController();
    EXPECT_TRUE(advanceUntil([&] { return jobs->view()->isAncestorOf(QApplication::focusWidget()); }))
        << "the focus is on " << focusedLabel().toStdString()
        << (QApplication::focusWidget() == more ? ", the hidden 更多兼职" : "");
    EXPECT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
    EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    EXPECT_TRUE(advanceUntil([&] { return reader.visits().contains(focusedLabel()); }))
        << focusedLabel().toStdString() << " not heard: " << reader.visits().join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("more-jobs-by-return"));
}

// Tab into the home page's 分类 bar is heard once, by the tab it lands on, not first by the bar
// itself and then by the tab.
TEST_P(ShellKeyboard, EnteringTheCategoryTabsIsHeardOnceByTheTab) {
    VirtualTimeScope time;
    ASSERT_TRUE(launchOnHome());
    settle(1);
    QApplication::setActiveWindow(delegate->window());
    ASSERT_TRUE(tabTo(QStringLiteral("Button '更多赚奖金商品'")));
    QStringList heard;
    for (int i = 0; i < 30 && !focusedLabel().startsWith(QStringLiteral("PageTab '")); ++i) {
        AccessibleEvents events;
        pressKey(Qt::Key_Tab);
        heard = events.focused();
    }
    EXPECT_EQ(focusedLabel(), QStringLiteral("PageTab '全部'"));
    EXPECT_EQ(heard, QStringList{QStringLiteral("PageTab '全部'")}) << heard.join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("home-category-tabs"));
}

// Forward Tab meets every control of the goods detail, the bar's back button first.
TEST_P(ShellKeyboard, GoodsDetailForwardTabReachesEveryControlInReadingOrder) {
    VirtualTimeScope time;
    ASSERT_NE(openGoodsDetailByRoute(), nullptr);
    QApplication::setActiveWindow(delegate->window());
    const QStringList forward = UIAccessibilityAudit::tabWalk(delegate->window());
    for (const char* control : {"Button '返回'", "Button '商品图片'", "Button '经典款'", "Button '升级款'",
                                "ListItem '商品详情图'", "Button '分享给好友'"}) {
        EXPECT_TRUE(forward.contains(QString::fromUtf8(control)))
            << control << " missing from " << forward.join(", ").toStdString();
    }
    EXPECT_EQ(forward.count(QStringLiteral("Button '返回'")), 1) << "one back button shows";
    EXPECT_LT(forward.indexOf(QStringLiteral("Button '返回'")),
              forward.indexOf(QStringLiteral("Button '经典款'")));
    EXPECT_EQ(forward.last(), QStringLiteral("Button '分享给好友'"));
    EXPECT_EQ(forward.filter(QStringLiteral("Button '●")).size(), 0) << "the page dots are the carousel's";

    // Once the page has scrolled, the bar shows its two tabs, which Tab reaches too.
    ASSERT_TRUE(tabTo(QStringLiteral("ListItem '商品详情图'")));
    // The bar fades its second layer in as the page scrolls.
    QStringList scrolled;
    advanceUntil([&] {
        scrolled = walk();
        return scrolled.contains(QStringLiteral("PageTab '商品'"));
    });
    EXPECT_TRUE(scrolled.contains(QStringLiteral("PageTab '商品'"))) << scrolled.join(", ").toStdString();
    EXPECT_TRUE(scrolled.contains(QStringLiteral("PageTab '详情'"))) << scrolled.join(", ").toStdString();
    EXPECT_TRUE(scrolled.contains(QStringLiteral("Button '返回'"))) << scrolled.join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("goods-detail"));
}

// Shift+Tab from the goods detail's 返回 comes round to its end and walks it back: 回到顶部 once
// the page has scrolled to its end, every stop shown whole inside the window (its header row, taller than the
// smaller phone's window, by the part its name speaks of), and the bar's 商品 and 详情 tabs before its 返回
// where the bar shows them as the focus leaves the header (on the smaller phone, scrolled to show it).
TEST_P(ShellKeyboard, GoodsDetailShiftTabMeetsBackToTopAndTheTabsWithEveryStopShown) {
    VirtualTimeScope time;
    RVGoodsDetailController* page = openGoodsDetailByRoute();
    ASSERT_NE(page, nullptr);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    // From 返回 at the page's top, Shift+Tab comes round to the page's end.
    ASSERT_TRUE(tabTo(QStringLiteral("Button '返回'")));
    bool tabsShown = false;
    QStringList walked;
    for (int i = 0; i < 30 && (i == 0 || focusedLabel() != QStringLiteral("Button '返回'")); ++i) {
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        settle(0.3);
        walked << focusedLabel();
        // The stop's whole box (of a view, the part its stop stands for), where the window shows it.
        const UIKeyboardNavigation::Target stop = UIKeyboardNavigation::shared().current();
        ASSERT_TRUE(stop.isValid());
        QRect box =
            stop.item >= 0
                ? UIKeyboardNavigation::accessibleOf(stop)->rect().translated(-window->mapToGlobal(QPoint()))
                : UIKeyboardNavigation::focusArea(stop.widget);
        if (stop.item < 0) {
            box = box.isEmpty() ? stop.widget->rect() : box;
            box.translate(stop.widget->mapTo(window, QPoint(0, 0)));
        }
        EXPECT_TRUE(window->rect().contains(box)) << focusedLabel().toStdString() << " at " << box.y() << ".."
                                                  << box.bottom() << " in a window of " << window->height();
        if (focusedLabel().startsWith(QStringLiteral("ListItem '山茶花"))) {
            tabsShown = page->topMenuView()->fraction() >= 0.5;
            saveScreenshot(window, shot("goods-detail-header-stop"));
        }
    }
    const QString said = walked.join(QStringLiteral(", "));
    EXPECT_EQ(walked.mid(0, 2),
              QStringList({QStringLiteral("Button '分享给好友'"), QStringLiteral("Button '回到顶部'")}))
        << said.toStdString();
    const qsizetype goods = walked.indexOf(QStringLiteral("PageTab '商品'"));
    const qsizetype details = walked.indexOf(QStringLiteral("PageTab '详情'"));
    if (GetParam() == 1) {
        EXPECT_TRUE(tabsShown) << "the header's part leaves the page at its top";
    }
    EXPECT_EQ(details > 0 && goods == details + 1 && goods == walked.size() - 2, tabsShown)
        << said.toStdString();
    EXPECT_EQ(walked.last(), QStringLiteral("Button '返回'")) << said.toStdString();
}

// While the consent shows, nothing behind its dimmed layer has the focus. An agreement opened
// from its link takes the focus on its back button, and leaving it gives the focus back to the
// link: a screen reader is told of nothing else on the way (not 不同意, nothing behind).
TEST_P(ShellKeyboard, TheFocusStaysInTheConsentAndComesBackToTheAgreementsLink) {
    VirtualTimeScope time;
    RVPrivacyPolicyAlertController* consent = launchToConsent();
    ASSERT_NE(consent, nullptr);
    QApplication::setActiveWindow(delegate->window());
    settle(0.5);
    auto* navigation = qobject_cast<UINavigationController*>(presented());
    ASSERT_NE(navigation, nullptr);
    const auto insideConsent = [&](QWidget* widget) {
        return widget && navigation->view()->isAncestorOf(widget);
    };
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(!focused || insideConsent(focused))
        << "the window came to the front with the focus on " << focusedLabel().toStdString();

    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(insideConsent(QApplication::focusWidget())) << focusedLabel().toStdString();
    const QString link = QStringLiteral("Link '《沃澜奇用户协议》'");
    ASSERT_TRUE(tabTo(link));
    const UIKeyboardNavigation::Target opener = UIKeyboardNavigation::shared().current();
    const QString back = QStringLiteral("Button '返回'");
    // Back by Escape, and by Return on the page's back button.
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_Return}) {
        ScreenReaderFocus reader;
        pressKey(Qt::Key_Return);
        RVWebViewController* page = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            page = qobject_cast<RVWebViewController*>(navigation->topViewController());
            return page;
        }));
        // The page's title comes with its load, after the page came in.
        EXPECT_TRUE(advanceUntil([&] { return page->title() == QStringLiteral("用户服务协议"); }, 60, 0.1,
                                 kWebPagePatienceMs));
        settle(1);
        EXPECT_EQ(focusedLabel(), back);
        EXPECT_TRUE(insideConsent(QApplication::focusWidget()) &&
                    !consent->view()->isAncestorOf(QApplication::focusWidget()))
            << "the focus is on " << focusedLabel().toStdString() << ", not on the agreement";
        EXPECT_EQ(reader.visits(), QStringList{back}) << reader.visits().join(", ").toStdString();
        reader.clear();
        pressKey(leave);
        settle(1);
        ASSERT_EQ(navigation->topViewController(), consent);
        EXPECT_TRUE(UIKeyboardNavigation::shared().current() == opener)
            << "the focus is on " << focusedLabel().toStdString() << " instead of the link";
        EXPECT_EQ(reader.visits(), QStringList{link}) << reader.visits().join(", ").toStdString();
    }
    QWidget* ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr);
    const QRect ringAt(ring->mapTo(delegate->window(), QPoint(0, 0)), ring->size());
    const QRect card(consent->card()->mapTo(delegate->window(), QPoint(0, 0)), consent->card()->size());
    EXPECT_TRUE(card.intersects(ringAt)) << "the ring is drawn outside the consent";
    saveScreenshot(delegate->window(), shot("consent-focus-back"));

    // The next agreement: the ring is on its page, not left over the consent.
    ASSERT_TRUE(tabTo(QStringLiteral("Link '《沃澜奇法律声明》'")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return qobject_cast<RVWebViewController*>(navigation->topViewController()); }));
    settle(1);
    EXPECT_EQ(focusedLabel(), back);
    ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(card.intersects(QRect(ring->mapTo(delegate->window(), QPoint(0, 0)), ring->size())))
        << "a ring is left over the consent";
    saveScreenshot(delegate->window(), shot("consent-next-agreement"));
}

// On the 我的 tab, each screen opened by Return takes the focus on its first stop, the back
// button, and a screen reader is told of that and of nothing left behind; Escape goes back one
// screen at a time, each time to the row that opened it.
TEST_P(ShellKeyboard, AScreenOpenedByReturnTakesTheFocusAndGivesItBackToItsRow) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    const QString back = QStringLiteral("Button '返回'");
    QList<UIKeyboardNavigation::Target> openers;
    for (const char* row : {"ListItem '设置'", "ListItem '隐私政策'", "ListItem '沃澜奇用户协议'"}) {
        const QString opener = QString::fromUtf8(row);
        ASSERT_TRUE(tabTo(opener, false, 60)) << row << " not among " << walk().join(", ").toStdString();
        openers << UIKeyboardNavigation::shared().current();
        UIViewController* covered = stack->topViewController();
        ScreenReaderFocus reader;
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() != covered && !stack->isTransitioning();
        })) << "Return on "
            << row << " opened nothing";
        settle(1);
        EXPECT_EQ(focusedLabel(), back) << "opened from " << row;
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused && stack->view()->isAncestorOf(focused) &&
                    !covered->view()->isAncestorOf(focused))
            << "opened from " << row;
        EXPECT_EQ(reader.visits(), QStringList{back})
            << "opened from " << row << ": " << reader.visits().join(", ").toStdString();
        EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    }
    saveScreenshot(delegate->window(), shot("agreement-by-return"));
    while (!openers.isEmpty()) {
        const UIKeyboardNavigation::Target opener = openers.takeLast();
        pressKey(Qt::Key_Escape);
        settle(1);
        EXPECT_TRUE(UIKeyboardNavigation::shared().current() == opener)
            << "back on " << focusedLabel().toStdString() << ", not on the row that opened the screen";
    }
}

// Escape from a goods detail opened from a row gives the focus back to that row, however far
// Tab went inside the detail.
TEST_P(ShellKeyboard, EscapeFromAGoodsDetailGivesTheFocusBackToItsRow) {
    VirtualTimeScope time;
    QWidget* row = openGoodsDetailFromARow();
    ASSERT_NE(row, nullptr);
    const QString rowLabel = UIAccessibilityAudit::label(QAccessible::queryAccessibleInterface(row));
    for (int i = 0; i < 10; ++i) {
        pressKey(Qt::Key_Tab);
    }
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(advanceUntil([&] { return homeStack()->topViewController() == home(); }));
    settle(1);
    EXPECT_EQ(QApplication::focusWidget(), row) << "the focus is on " << focusedLabel().toStdString();
    EXPECT_EQ(focusedLabel(), rowLabel);
    saveScreenshot(delegate->window(), shot("detail-escape-focus"));
}

// Arriving on a goods detail from its row, the bar's back button has the focus, and a screen
// reader is told so; the first round of Tab goes from there down to the share button. A screen
// reader meets one back button, whichever layer of the bar shows.
TEST_P(ShellKeyboard, AGoodsDetailOpenedFromItsRowIsWalkedFromItsBarAndReadWithOneBackButton) {
    VirtualTimeScope time;
    ScreenReaderFocus reader;
    QWidget* row = openGoodsDetailFromARow();
    ASSERT_NE(row, nullptr);
    auto* page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    ASSERT_NE(page, nullptr);
    const QString back = QStringLiteral("Button '返回'");
    EXPECT_EQ(focusedLabel(), back);
    EXPECT_TRUE(page->view()->isAncestorOf(QApplication::focusWidget()));
    ASSERT_FALSE(reader.visits().isEmpty());
    EXPECT_EQ(reader.visits().last(), back) << reader.visits().join(", ").toStdString();
    // Once the page has scrolled the bar shows its other layer, so the round ends at the first
    // back button met again.
    const QStringList presses = walk(40);
    ASSERT_FALSE(presses.isEmpty());
    const qsizetype again = presses.indexOf(back);
    const QStringList first = again < 0 ? presses : presses.mid(0, again);
    EXPECT_TRUE(first.first().startsWith(QStringLiteral("ListItem '"))) << presses.join(", ").toStdString();
    EXPECT_EQ(first.last(), QStringLiteral("Button '分享给好友'")) << presses.join(", ").toStdString();
    EXPECT_LT(first.indexOf(QStringLiteral("Button '经典款'")),
              first.indexOf(QStringLiteral("ListItem '商品详情图'")))
        << presses.join(", ").toStdString();

    for (const double offset : {0.0, 128.0, 400.0}) {
        page->listTableView()->setContentOffset({0, offset});
        settle(0.5);
        QStringList tree;
        flatten(QAccessible::queryAccessibleInterface(page->view()), tree);
        EXPECT_EQ(tree.count(QStringLiteral("Button '返回'")), 1)
            << "scrolled by " << offset << ": " << tree.join(", ").toStdString();
    }
    saveScreenshot(delegate->window(), shot("detail-from-row"));
}

// A detail picture that arrives while its row has the focus resizes the list, which lays its
// rows out anew: the focus stays on that row, and Tab goes on from it to the share button.
TEST_P(ShellKeyboard, AGoodsDetailPictureArrivingUnderTheFocusKeepsItOnItsRow) {
    VirtualTimeScope time;
    ASSERT_NE(openGoodsDetailFromARow(), nullptr);
    auto* page = qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    ASSERT_NE(page, nullptr);
    const QString picture = QStringLiteral("ListItem '商品详情图'");
    ASSERT_TRUE(tabTo(picture, false, 40));
    QWidget* row = QApplication::focusWidget();
    UITableView* list = page->listTableView();
    const IndexPath first{1, 0};
    EXPECT_TRUE(advanceUntil([&] { return list->rectForRowAtIndexPath(first).height() < list->width(); }))
        << "the first detail picture never arrived";
    settle(0.5);
    EXPECT_EQ(focusedLabel(), picture);
    EXPECT_EQ(list->cellForRowAtIndexPath(first), row) << "the focus was left on a row that moved away";
    QStringList after;
    for (int i = 0; i < 8 && !after.contains(QStringLiteral("Button '返回'")); ++i) {
        pressKey(Qt::Key_Tab);
        after << focusedLabel();
    }
    EXPECT_TRUE(after.contains(QStringLiteral("Button '分享给好友'"))) << after.join(", ").toStdString();
}

// The job carousel stands still while it has the focus, so a screen reader reading its card is
// not cut off by the next one: while time passes, while its window is in the background (the
// focus comes back to it), and after a swipe has turned it by hand. Once the focus has left, it
// turns by itself again.
TEST_P(ShellKeyboard, TheJobCarouselStandsStillWhileItHasTheFocus) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    HvBarrageRandom::seed(7);
    launch();
    ASSERT_TRUE(advanceUntil([this] { return home() && home()->jobList().size() > 1; }));
    settle(1);
    QWidget* window = delegate->window();
    QApplication::setActiveWindow(window);
    CycleScrollView* carousel = home()->headerView()->jobCycleView();
    ASSERT_TRUE(tabTo(QStringLiteral("Button '兼职'")));
    ASSERT_EQ(QApplication::focusWidget(), carousel);
    AccessibleEvents events;
    const auto standsStill = [&](const char* when) {
        const int shown = carousel->currentIndex();
        events.clear();
        advanceFor(3 * CycleScrollView::kDefaultInterval);
        EXPECT_EQ(carousel->currentIndex(), shown) << "it turned under the focus " << when;
        EXPECT_EQ(events.count(QAccessible::DescriptionChanged, carousel), 0) << when;
    };
    standsStill("as time passed");

    QWidget other;
    other.resize(200, 200);
    other.show();
    QApplication::setActiveWindow(&other);
    processEvents();
    standsStill("in the background");
    QApplication::setActiveWindow(window);
    processEvents();
    EXPECT_EQ(QApplication::focusWidget(), carousel)
        << "the focus came back to " << focusedLabel().toStdString();
    other.hide();

    const QPoint middle(carousel->width() / 2, carousel->height() / 2);
    QTest::mousePress(carousel, Qt::LeftButton, {}, middle + QPoint(100, 0));
    for (int step = 1; step <= 10; ++step) {
        Clock::advance(0.02);
        QTest::mouseMove(carousel, middle + QPoint(100 - 25 * step, 0));
    }
    QTest::mouseRelease(carousel, Qt::LeftButton, {}, middle - QPoint(150, 0));
    advanceFor(1);
    ASSERT_EQ(QApplication::focusWidget(), carousel);
    standsStill("after a swipe");
    saveScreenshot(window, shot("job-carousel-focused"));

    const int shown = carousel->currentIndex();
    pressKey(Qt::Key_Tab);
    EXPECT_TRUE(advanceUntil([&] { return carousel->currentIndex() != shown; },
                             3 * CycleScrollView::kDefaultInterval))
        << "it no longer turns by itself";
}

// The nickname editor's alert takes the focus on its button when it shows, and a screen reader is
// told of that; closing it, by Return or by a tap, gives the focus back to the field that was
// being edited, with the keyboard up again.
TEST_P(ShellKeyboard, AnAlertTakesTheFocusAndGivesItBackToTheFieldBeingEdited) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    const auto openByReturn = [&](const QString& row) {
        bool found = false;
        for (int i = 0; i < 60 && !found; ++i) {
            pressKey(Qt::Key_Tab);
            found = focusedLabel().startsWith(row);
        }
        ASSERT_TRUE(found) << row.toStdString();
        UIViewController* covered = stack->topViewController();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(advanceUntil([&] {
            return stack->topViewController() != covered && !stack->isTransitioning();
        })) << row.toStdString();
    };
    openByReturn(QStringLiteral("ListItem '设置"));
    openByReturn(QStringLiteral("ListItem '账号与安全"));
    openByReturn(QStringLiteral("ListItem '昵称"));
    auto* editor = qobject_cast<RVEditTextController*>(stack->topViewController());
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* field = editor->textView();
    auto* window = qobject_cast<UIWindow*>(delegate->window());

    const QString ok = QStringLiteral("Button '确定'");
    for (const bool byReturn : {true, false}) {
        const char* how = byReturn ? "by Return" : "by a tap";
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        ASSERT_TRUE(advanceUntil([&] { return field->hasFocus() && SoftKeyboard::shared().isVisible(); }));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_TRUE(field->toPlainText().isEmpty());
        ScreenReaderFocus reader;
        QTest::mouseClick(editor->submitBtn(), Qt::LeftButton);
        UIAlertController* alert = nullptr;
        ASSERT_TRUE(advanceUntil([&] {
            alert = qobject_cast<UIAlertController*>(window->topPresentedViewController());
            return alert && !alert->isBeingPresented();
        }));
        EXPECT_EQ(alert->message(), RVEditTextController::kEmptyNameText);
        EXPECT_EQ(focusedLabel(), ok) << how;
        EXPECT_TRUE(alert->view()->isAncestorOf(QApplication::focusWidget())) << how;
        EXPECT_EQ(reader.visits(), QStringList{ok})
            << how << ": " << reader.visits().join(", ").toStdString();
        saveScreenshot(window, shot(byReturn ? "alert-focused" : "alert-focused-tap"));
        reader.clear();
        if (byReturn) {
            pressKey(Qt::Key_Return);
        } else {
            QTest::mouseClick(alert->buttonForAction(alert->actions().first().get()), Qt::LeftButton);
        }
        ASSERT_TRUE(advanceUntil([&] { return window->topPresentedViewController() != alert; }));
        EXPECT_TRUE(advanceUntil([&] { return SoftKeyboard::shared().isVisible(); })) << how;
        EXPECT_EQ(QApplication::focusWidget(), field)
            << how << ": the focus is on " << focusedLabel().toStdString();
        EXPECT_EQ(reader.visits().size(), 1) << how << ": " << reader.visits().join(", ").toStdString();
    }
    saveScreenshot(window, shot("alert-closed"));
}

// The nickname the server refuses: 提交 ends the editing as it sends, the refusal is said as an
// alert, and once it has gone the field being edited has the focus back, with the keyboard, so
// the name can be put right.
TEST_P(ShellKeyboard, TheNicknamesRefusalGivesTheFocusBackToTheField) {
    VirtualTimeScope time;
    UINavigationController* stack = launchOnMineTab();
    ASSERT_NE(stack, nullptr);
    for (const char* row : {"ListItem '设置", "ListItem '账号与安全", "ListItem '昵称"}) {
        bool found = false;
        for (int i = 0; i < 60 && !found; ++i) {
            pressKey(Qt::Key_Tab);
            found = focusedLabel().startsWith(QString::fromUtf8(row));
        }
        ASSERT_TRUE(found) << row;
        UIViewController* covered = stack->topViewController();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(
            advanceUntil([&] { return stack->topViewController() != covered && !stack->isTransitioning(); }));
    }
    auto* editor = qobject_cast<RVEditTextController*>(stack->topViewController());
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit* field = editor->textView();
    QWidget* window = delegate->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      field->mapTo(window, field->rect().center()));
    ASSERT_TRUE(advanceUntil([&] { return field->hasFocus() && SoftKeyboard::shared().isVisible(); }));
    QTest::keyClicks(field, QStringLiteral("x"));
    const QString refusal = QStringLiteral("昵称包含不支持的字符");
    harness.post("fail",
                 {{"cmd", "tamrino.Member.user.upUserInfo"}, {"code", 1}, {"msg", refusal}, {"times", 1}});

    ScreenReaderAlerts alerts;
    QWidget* submit = editor->submitBtn();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      submit->mapTo(window, submit->rect().center()));
    ASSERT_TRUE(advanceUntil([&] { return alerts.said().join("|").contains(refusal); }))
        << alerts.said().join(" | ").toStdString();
    saveScreenshot(window, shot("nickname-refused"));
    ASSERT_TRUE(advanceUntil([&] { return ProgressHUD::HUDForView(editor->view()) == nullptr; }));
    EXPECT_TRUE(advanceUntil([&] { return QApplication::focusWidget() == field; }))
        << "the focus is on " << focusedLabel().toStdString();
    EXPECT_TRUE(advanceUntil([&] { return SoftKeyboard::shared().isVisible(); }));
    saveScreenshot(window, shot("nickname-refusal-gone"));
}

// Tab goes from the bar's back button into a web page and through its links and its button, as
// in a desktop browser, and from the last one out to the bar again; Shift+Tab walks the same way
// back. A screen reader is told of the element inside the page that has the focus.
TEST_P(ShellKeyboard, TabWalksAWebPagesLinksAndButtonAndOutToTheBarBothWays) {
    VirtualTimeScope time;
    RVWebViewController* page = openAgreementPageByKeyboard();
    ASSERT_NE(page, nullptr);
    // What a screen reader's connection does once the page shows.
    QAccessible::setActive(true);
    QWidget* web = page->webView()->widget();
    const QString bar = QStringLiteral("Button '返回'");
    ASSERT_EQ(focusedLabel(), bar);
    const auto insidePage = [&] {
        QWidget* focused = QApplication::focusWidget();
        return focused && (focused == web || web->isAncestorOf(focused));
    };
    // What a screen reader reads as the focus inside the page.
    const auto readInPage = [&] {
        QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(web)->focusChild();
        return focused ? UIAccessibilityAudit::label(focused) : QString();
    };
    struct Stop {
        const char* id;
        const char* read;
    };
    const QList<Stop> stops = {{"tel", "Link '客服电话 10086'"},
                               {"newWindow", "Link '帮助中心（新窗口）'"},
                               {"back", "Button '返回'"}};
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Shift+Tab");
        const Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
        for (qsizetype i = 0; i < stops.size(); ++i) {
            const Stop& stop = stops[forward ? i : stops.size() - 1 - i];
            pressKey(Qt::Key_Tab, modifiers);
            EXPECT_TRUE(advanceUntil([&] { return focusedInPage(page) == QLatin1String(stop.id); }, 60, 0.1,
                                     kWebPagePatienceMs))
                << "the page's " << stop.id << " never took the focus; the focus is on "
                << focusedLabel().toStdString() << ", in the page on '" << focusedInPage(page).toStdString()
                << "'";
            EXPECT_TRUE(insidePage()) << focusedLabel().toStdString();
            EXPECT_TRUE(advanceUntil([&] { return readInPage() == QString::fromUtf8(stop.read); }, 60, 0.1,
                                     kWebPagePatienceMs))
                << "a screen reader reads " << readInPage().toStdString();
            if (i == 0 && pageDrawn(page)) {
                saveScreenshot(delegate->window(), shot(forward ? "web-page-tab" : "web-page-shift-tab"));
            }
        }
        pressKey(Qt::Key_Tab, modifiers);
        EXPECT_TRUE(
            advanceUntil([&] { return !insidePage() && focusedLabel() == bar; }, 60, 0.1, kWebPagePatienceMs))
            << "the focus is on " << focusedLabel().toStdString() << ", in the page on '"
            << focusedInPage(page).toStdString() << "'";
        EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    }
    saveScreenshot(delegate->window(), shot("web-page-back-on-bar"));
    QAccessible::setActive(false);
}

// The consent takes the focus on its first button as it comes, and a screen reader is told so;
// 同意 leaves the focus on the first stop of the screen it covered, not on nothing.
TEST_P(ShellKeyboard, TheConsentTakesTheFocusAndAgreeingLeavesItOnTheScreenUnderIt) {
    VirtualTimeScope time;
    ScreenReaderFocus reader;
    RVPrivacyPolicyAlertController* consent = launchToConsent();
    ASSERT_NE(consent, nullptr);
    QApplication::setActiveWindow(delegate->window());
    settle(1);
    const QString refuse = QStringLiteral("Button '不同意'");
    EXPECT_EQ(focusedLabel(), refuse) << "the consent took no focus";
    EXPECT_TRUE(reader.visits().contains(refuse)) << reader.visits().join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("consent-takes-focus"));
    ASSERT_TRUE(tabTo(QStringLiteral("Button '同意'")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return !presented(); }));
    settle(1);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the focus once the consent went";
    EXPECT_TRUE(tabBar() && tabBar()->view()->isAncestorOf(focused)) << focusedLabel().toStdString();
    saveScreenshot(delegate->window(), shot("consent-agreed-focus"));
}

// 设置 opened by Return says which page it is with its 返回.
TEST_P(ShellKeyboard, SettingsOpenedByReturnSaysWhichPageItIs) {
    VirtualTimeScope time;
    UINavigationController* stack = openSettingsByKeyboard();
    ASSERT_NE(stack, nullptr) << walk().join(", ").toStdString();
    settle(1);
    ASSERT_EQ(focusedLabel(), QStringLiteral("Button '返回'"));
    QAccessibleInterface* back = UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current());
    EXPECT_EQ(back->text(QAccessible::Description), QStringLiteral("设置")) << "返回 does not say which page";
    saveScreenshot(delegate->window(), shot("settings-by-return"));
}

// 退出登录 by Return signs out, and the sign-in page that comes in place of the tab bar has the
// focus on its first stop (一键登录), which a screen reader is told of.
TEST_P(ShellKeyboard, SigningOutByReturnLeavesTheFocusOnTheSignInPage) {
    VirtualTimeScope time;
    UINavigationController* stack = openSettingsByKeyboard();
    ASSERT_NE(stack, nullptr) << walk().join(", ").toStdString();
    ASSERT_TRUE(tabTo(QStringLiteral("ListItem '退出登录'"), false, 60)) << walk().join(", ").toStdString();
    ScreenReaderFocus reader;
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return root() && !tabBar(); })) << "退出登录 signed nobody out";
    // The sign-in page, which the one-tap login may show over itself at once.
    const auto onSignInPage = [&] {
        QWidget* focused = QApplication::focusWidget();
        UIViewController* page = presented() ? presented() : root();
        return page && !tabBar() && page->view()->isAncestorOf(focused);
    };
    EXPECT_TRUE(advanceUntil(onSignInPage))
        << "the sign-in page came with the focus on " << focusedLabel().toStdString();
    EXPECT_NE(UIKeyboardNavigation::shared().focusRing(), nullptr);
    EXPECT_TRUE(advanceUntil([&] { return reader.visits().contains(focusedLabel()); }))
        << focusedLabel().toStdString() << " not heard: " << reader.visits().join(", ").toStdString();
    saveScreenshot(delegate->window(), shot("signed-out-focus"));
}
