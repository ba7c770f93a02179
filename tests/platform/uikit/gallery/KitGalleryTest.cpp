/*
 * Drives a two-tab window through pushes, modal presentations, alerts, a long table and a progress
 * indicator, saving screenshots at chosen points and checking the resulting controllers and
 * widgets. The fixture builds a fresh window for each test, and the small screen classes supply
 * content that is easy to recognise. Transitions are stepped with Clock::advance or run out with
 * settle, so a check belongs after the wait that follows its action. The last test revisits the
 * main kinds of screen with the accessibility audits.
 */
#include "../core/KitTestHelpers.h"
#include "Clock.h"
#include "ConstraintMaker.h"
#include "ProgressHUD.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIAlertController.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UITabBar.h"
#include "UITabBarController.h"
#include "UITabBarItem.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIView.h"
#include "UIWindow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::processEvents;
using testing_support::saveScreenshot;

namespace {

// A fresh pixmap holds undefined pixels, so it is cleared to transparent before drawing. The
// 40-pixel circle starts at 5, which leaves a clear margin of 5 on each side of the 50-pixel
// square.
QIcon dotIcon(const QColor& color) {
    QPixmap pixmap(50, 50);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(5, 5, 40, 40);
    return QIcon(pixmap);
}

// A screen with a coloured background and its title in the middle.
class GalleryScreen : public UIViewController {
public:
    // The title is set here because viewDidLoad reads it back for the label; the colour waits in
    // m_color until there is a view to paint.
    GalleryScreen(const QString& title, const QColor& color) : m_color(color) { setTitle(title); }

protected:
    void viewDidLoad() override {
        UIView::setBackgroundColor(view(), m_color);
        auto* label = new QLabel(title(), view());
        QFont font = label->font();
        font.setPixelSize(28);
        label->setFont(font);
        label->show();
        makeConstraints(label, [](ConstraintMaker& make) { make.center().equalToSuperview(); });
    }

private:
    QColor m_color;
};

// A card in the middle of a clear screen, shown over the dimmed presenter.
class CardScreen : public UIViewController {
public:
    explicit CardScreen(const QString& text) : m_text(text) {
        setModalPresentationStyle(UIModalPresentationStyle::Custom);
        setPresentationDimming(0.4);
    }

protected:
    // A bare QWidget serves as the view and nothing here gives it a background, so the dimmed
    // presenter shows around the card.
    void loadView() override { setView(new QWidget); }
    void viewDidLoad() override {
        auto* card = new QLabel(m_text, view());
        card->setAlignment(Qt::AlignCenter);
        card->setWordWrap(true);
        card->setStyleSheet(
            QStringLiteral("background: white; border-radius: 12px; font-size: 17px; padding: 16px;"));
        card->show();
        makeConstraints(card, [](ConstraintMaker& make) {
            make.center().equalToSuperview();
            make.width().equalTo(280);
            make.height().equalTo(180);
        });
    }

private:
    QString m_text;
};

// 10,000 rows whose heights vary from 44 to 103 points.
class NumbersScreen : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static constexpr int kRows = 10000;
    NumbersScreen() { setTitle(QStringLiteral("一万行")); }
    // Null until viewDidLoad has run, so a test must bring the screen up before using it.
    UITableView* table = nullptr;
    // Since 37 and 60 share no factor, 60 consecutive rows take each height from 44 to 103 once.
    // Row 0 is 44, row 1 is 81, row 2 is 44 + 74 % 60 = 58, and row 5000 is 64. Label and layout
    // both call this, so they agree.
    static double heightOf(int row) { return 44 + (row * 37) % 60; }

protected:
    void viewDidLoad() override {
        table = new UITableView(UITableViewStyle::Plain, view());
        // The identifier must match the one used when dequeuing. Registration, data source and
        // delegate all come before reloadData, which makes the table ask for its rows.
        table->registerClass<UITableViewCell>(QStringLiteral("row"));
        table->setDataSource(this);
        table->setDelegate(this);
        table->show();
        makeConstraints(table, [](ConstraintMaker& make) { make.edges().equalToSuperview(); });
        table->reloadData();
    }
    int numberOfRowsInSection(UITableView*, int) override { return kRows; }
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override {
        UITableViewCell* cell =
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("row"), indexPath);
        cell->textLabel()->setText(
            QStringLiteral("第 %1 行 · 高 %2").arg(indexPath.row).arg(heightOf(indexPath.row)));
        return cell;
    }
    double heightForRowAtIndexPath(UITableView*, const IndexPath& indexPath) override {
        return heightOf(indexPath.row);
    }
};

// Tab 0 holds home and tab 1 holds numbers, each as the root of its own navigation controller.
// Tests rely on that order when they tap buttonAt(1).
class KitGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = new GalleryScreen(QStringLiteral("首页"), QColor(0xF2, 0xF6, 0xFF));
        homeNavigation = new UINavigationController(home);
        homeNavigation->tabBarItem()->setTitle(QStringLiteral("首页"));
        homeNavigation->tabBarItem()->setImage(dotIcon(QColor(0x99, 0x99, 0x99)));
        homeNavigation->tabBarItem()->setSelectedImage(dotIcon(QColor(0xFF, 0x5A, 0x00)));
        numbers = new NumbersScreen;
        listNavigation = new UINavigationController(numbers);
        listNavigation->tabBarItem()->setTitle(QStringLiteral("列表"));
        listNavigation->tabBarItem()->setImage(dotIcon(QColor(0x99, 0x99, 0x99)));
        listNavigation->tabBarItem()->setSelectedImage(dotIcon(QColor(0xFF, 0x5A, 0x00)));
        listNavigation->tabBarItem()->setBadgeValue(QStringLiteral("7"));
        tabs = new UITabBarController;
        tabs->setViewControllers({homeNavigation, listNavigation});
        tabs->tabBar()->setTintColor(QColor(0xFF, 0x5A, 0x00));
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
    }
    // Members are built in order and destroyed in reverse, so the time scope is in place before
    // the window exists and outlasts it.
    VirtualTimeScope time;
    UIWindow window;
    GalleryScreen* home = nullptr;
    NumbersScreen* numbers = nullptr;
    UINavigationController* homeNavigation = nullptr;
    UINavigationController* listNavigation = nullptr;
    UITabBarController* tabs = nullptr;
};

// Only the second screen asks for the tab bar to be hidden. The third does not, yet the bar has to
// stay hidden while the second is beneath it, and it must be back once home is on top.
TEST_F(KitGalleryTest, NavigationStackOfThreeScreensHidesTheTabBar) {
    saveScreenshot(&window, QStringLiteral("gallery-01-home"));
    auto* second = new GalleryScreen(QStringLiteral("第二屏"), QColor(0xFF, 0xF4, 0xE5));
    second->setHidesBottomBarWhenPushed(true);
    homeNavigation->pushViewController(second, true);
    // Stops the clock part-way through the push for the screenshot; settle then lets the
    // transition finish before the next push.
    Clock::advance(0.12);
    saveScreenshot(&window, QStringLiteral("gallery-02-push-midway"));
    settle();
    auto* third = new GalleryScreen(QStringLiteral("第三屏"), QColor(0xE8, 0xF8, 0xEE));
    third->navigationItem()->setRightBarButtonItem(UIBarButtonItem::withTitle(QStringLiteral("完成"), [] {}));
    homeNavigation->pushViewController(third, true);
    settle();
    EXPECT_EQ(homeNavigation->viewControllers().size(), 3);
    EXPECT_NE(homeNavigation->navigationBar()->backButton(), nullptr);
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    saveScreenshot(&window, QStringLiteral("gallery-03-third-screen"));

    // Each tap pops one screen, third to second and then second to home. The back button is
    // fetched again after settle, so the second tap uses the finished bar.
    QTest::mouseClick(homeNavigation->navigationBar()->backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(homeNavigation->topViewController(), second);
    QTest::mouseClick(homeNavigation->navigationBar()->backButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(homeNavigation->topViewController(), home);
    EXPECT_TRUE(tabs->tabBar()->isVisible());
}

// home is asked to present, but the presentation is recorded on tabs, which is why the checks read
// it there. A second request while the card is up must leave the card in place and delete the
// refused controller.
TEST_F(KitGalleryTest, CustomModalOverTheTabBarRefusesASecondPresentation) {
    auto* card = new CardScreen(QStringLiteral("自定义弹窗\n下面的标签栏仍然可见"));
    home->presentViewController(card, true);
    settle();
    EXPECT_TRUE(tabs->view()->isVisible()) << "the presenter stays under the overlay";
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    // QPointer turns null when its object is destroyed, which lets the test see that the refused
    // screen was deleted. A raw pointer would dangle here.
    QPointer<UIViewController> second = new CardScreen(QStringLiteral("第二个弹窗"));
    home->presentViewController(second, true);
    settle();
    EXPECT_EQ(tabs->presentedViewController(), card);
    EXPECT_TRUE(second.isNull());
    saveScreenshot(&window, QStringLiteral("gallery-04-custom-modal"));
    card->dismissViewController(true);
    settle();
    EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

// The handlers append the tapped action's title to chosen, so the single comparison at the end
// shows which handlers ran and in what order.
TEST_F(KitGalleryTest, AlertAndActionSheet) {
    QStringList chosen;
    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("退出登录"),
                                                              QStringLiteral("退出后不会删除任何历史数据"),
                                                              UIAlertControllerStyle::Alert);
    auto cancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel,
                                                 [&](UIAlertAction* a) { chosen << a->title(); });
    // The variable is kept because buttonForAction later needs this same action object to find its
    // button.
    alert->addAction(cancel);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("退出"), UIAlertActionStyle::Destructive,
                                                    [&](UIAlertAction* a) { chosen << a->title(); }));
    home->presentViewController(alert, true);
    settle();
    saveScreenshot(&window, QStringLiteral("gallery-05-alert"));
    QTest::mouseClick(alert->buttonForAction(cancel.get()), Qt::LeftButton);
    // The alert has to be gone before the sheet is presented, as a second presentation over a live
    // one is refused.
    settle();

    auto* sheet = UIAlertController::alertControllerWithTitle(QString(), QStringLiteral("选择图片来源"),
                                                              UIAlertControllerStyle::ActionSheet);
    for (const QString& title : {QStringLiteral("拍照"), QStringLiteral("从相册选择")}) {
        sheet->addAction(UIAlertAction::actionWithTitle(title, UIAlertActionStyle::Default,
                                                        [&](UIAlertAction* a) { chosen << a->title(); }));
    }
    auto sheetCancel = UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel);
    sheet->addAction(sheetCancel);
    home->presentViewController(sheet, true);
    settle();
    saveScreenshot(&window, QStringLiteral("gallery-06-action-sheet"));
    // Actions keep the order they were added in: index 0 is 拍照, 1 is 从相册选择 and 2 is the cancel
    // action.
    QTest::mouseClick(sheet->buttonForAction(sheet->actions().at(1).get()), Qt::LeftButton);
    settle();
    EXPECT_EQ(chosen, QStringList({"取消", "从相册选择"}));
}

TEST_F(KitGalleryTest, TableOfTenThousandRowsScrolledToTheMiddle) {
    QTest::mouseClick(tabs->tabBar()->buttonAt(1), Qt::LeftButton);
    settle();
    UITableView* table = numbers->table;
    ASSERT_NE(table, nullptr);
    table->scrollToRowAtIndexPath(IndexPath::forRow(5000, 0), UITableViewScrollPosition::Middle, false);
    settle();
    const QList<IndexPath> visible = table->indexPathsForVisibleRows();
    EXPECT_TRUE(visible.contains(IndexPath::forRow(5000, 0)));
    // findChildren searches the whole subtree, so cells kept for reuse inside the table are
    // counted too. With 12 rows visible, for example, at most 22 cell widgets may exist.
    const int cellWidgets = int(table->findChildren<UITableViewCell*>().size());
    EXPECT_LE(cellWidgets, visible.size() + 10) << "only rows on screen and a small margin exist as widgets";
    saveScreenshot(&window, QStringLiteral("gallery-07-table-middle"));
}

TEST_F(KitGalleryTest, ProgressHUDOverAScreen) {
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(home->view(), false);
    hud->detailsLabel()->setText(QStringLiteral("正在处理..."));
    processEvents();
    saveScreenshot(&window, QStringLiteral("gallery-08-hud"));
    // The hide is animated and is also passed 1.0, so the test runs settle and then moves the
    // clock a further second before it expects HUDForView to find nothing.
    hud->hideAnimated(true, 1.0);
    settle();
    Clock::advance(1.0);
    EXPECT_EQ(ProgressHUD::HUDForView(home->view()), nullptr);
}

// Every screen of the gallery as a screen reader meets it: each control has a role, a name
// and an action.
TEST_F(KitGalleryTest, EveryScreenIsUsableWithAScreenReader) {
    // An empty report means no findings. The step name is printed with a failure, and EXPECT lets
    // the later screens be checked even so.
    auto audit = [this](const char* step) {
        EXPECT_EQ(UIAccessibilityAudit::report(&window), QString()) << step;
        EXPECT_EQ(UIAccessibilityAudit::keyboardReport(&window), QString()) << step;
    };
    audit("home with the tab bar");
    // Unlike in the first test, this screen does not hide the tab bar, which is tapped further
    // down while the screen is still on the stack.
    auto* second = new GalleryScreen(QStringLiteral("第二屏"), QColor(0xFF, 0xF4, 0xE5));
    second->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::withTitle(QStringLiteral("完成"), [] {}));
    homeNavigation->pushViewController(second, true);
    settle();
    audit("pushed screen with a back button and a bar item");

    auto* card = new CardScreen(QStringLiteral("自定义弹窗"));
    second->presentViewController(card, true);
    settle();
    audit("custom modal");
    card->dismissViewController(false);
    settle();

    auto* alert = UIAlertController::alertControllerWithTitle(QStringLiteral("退出登录"), QString(),
                                                              UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel));
    // The field gets a placeholder but no accessible name, and the audit must still find nothing
    // to report.
    alert->addTextField([](QLineEdit* field) { field->setPlaceholderText(QStringLiteral("密码")); });
    second->presentViewController(alert, true);
    settle();
    audit("alert with a field");
    alert->dismissViewController(false);
    settle();

    QTest::mouseClick(tabs->tabBar()->buttonAt(1), Qt::LeftButton);
    settle();
    audit("table of rows");
    ProgressHUD::showHUDAddedTo(numbers->view(), false);
    processEvents();
    audit("progress HUD");
}

} // namespace
