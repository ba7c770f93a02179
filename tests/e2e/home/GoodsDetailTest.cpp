// The goods detail against the platform server: opened by its route, rendered, an option
// changed, shared as a mini-program card; a failed change; a page without pictures.
#include "ShellFixture.h"

#include "AppDelegate.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "DeviceProfile.h"
#include "PlatformServer.h"
#include "ProgressHUD.h"
#include "RVControllerPushHelper.h"
#include "RVGoodsDetailBannerCell.h"
#include "RVGoodsDetailBottomView.h"
#include "RVGoodsDetailController.h"
#include "RVGoodsDetailMenuView.h"
#include "RVGoodsDetailSpecCell.h"
#include "RVGoodsPriceText.h"
#include "RVGoodsShare.h"
#include "RVGradientButton.h"
#include "RVNavigationController.h"
#include "RVPlaceholderView.h"
#include "RVTabBarController.h"
#include "ScreenChecks.h"
#include "UIAccessibilityAudit.h"
#include "UIKeyboardNavigation.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "YFPlaceholderContainer.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>

using namespace testing_support;

namespace {

// Returns the HUD's title and details joined together, so a caller can search for a message
// without knowing which of the two labels carries it. A missing or hidden HUD gives an empty
// string, which lets polling code treat "no message now" as a plain isEmpty() check.
QString hudText(QWidget* view) {
    const ProgressHUD* hud = ProgressHUD::HUDForView(view);
    return hud && hud->isVisible() ? hud->label()->text() + hud->detailsLabel()->text() : QString();
}

} // namespace

// Adds to the shell fixture the steps these tests share: finding the home stack, opening a detail
// page through the route map, and reading back what the server recorded. Checks are made on both
// ends, the page's own state and the recorded requests, because a page can look right while having
// asked for the wrong SKU.
class GoodsDetail : public ShellFixture {
protected:
    // The home tab is the first controller of the tab bar. value(0) yields null for an empty list
    // and the cast yields null for another controller type, so null covers each way the stack can
    // be absent. The callers here dereference the result directly, so the application must be
    // launched first.
    RVNavigationController* homeStack() const {
        return tabBar() ? qobject_cast<RVNavigationController*>(tabBar()->viewControllers().value(0))
                        : nullptr;
    }
    // Goes through the route map instead of constructing the controller, so the route and its key1
    // parameter are exercised too. The returned page has been pushed but its data need not have
    // arrived: tests wait on detailItem() before reading content. The result is null when the
    // route put some other controller on top, hence the ASSERT_NE after each call.
    RVGoodsDetailController* openByRoute(const QString& sku) {
        RVControllerPushHelper::pushControllerWithPushParamer(
            QVariantMap{{"page", "vesk://goods/details"}, {"key1", sku}});
        processEvents();
        return qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    }
    // Asks the harness afresh on each call, so it can be polled until a share turns up.
    QJsonArray shares() { return harness.get("shares?kind=share").value("shares").toArray(); }
    // Reads the sku_id of the latest recorded request for the command. An empty string means
    // either that nothing was asked or that the request carried an empty SKU, so a test expecting
    // "" must first make sure that a request exists.
    QString lastAskedSku(const QString& cmd) {
        const QJsonArray asked = requests(cmd);
        return asked.isEmpty()
                   ? QString()
                   : asked.last().toObject().value("params").toObject().value("sku_id").toString();
    }
};

TEST_F(GoodsDetail, RendersChangesOptionAndSharesAMiniProgramCard) {
    // The virtual clock is opened before the launch so that the application starts under it, and
    // delays are passed by advancing time instead of sleeping.
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->skuId(), "301");
    // The page exists before its reply does. Waiting for the SKU inside the loaded item, not for
    // the page, is what makes the content checks below meaningful.
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    RVGoodsDetailBannerCell* banner = page->bannerCell();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->goodsNameLabel()->text().isEmpty());
    EXPECT_EQ(page->detailItem().infoItem.goodsSkuList.size(), 2) << "the option text was parsed";
    // Section 1 holds the picture rows; a page that failed to load has 0 of them.
    EXPECT_EQ(page->listTableView()->numberOfRowsInSection(1), 3);
    EXPECT_TRUE(UIAccessibilityAudit::problems(page->view()).isEmpty())
        << UIAccessibilityAudit::report(page->view()).toStdString();

    // "升级款" of the style leads to another SKU.
    const QList<RVGoodsDetailSpecCell*> chips = banner->chips();
    // A fatal check, because chips.at(1) below needs the list to be that long.
    ASSERT_EQ(chips.size(), 5);
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    // The choice takes effect at the tap, before the reply: currentSkuId() moves to the new SKU
    // while skuId() keeps the one the page was opened with. For that reason the later waits
    // compare with chosen and not with skuId().
    const QString chosen = page->currentSkuId();
    EXPECT_NE(chosen, "301");
    EXPECT_EQ(page->skuId(), "301");
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == chosen; }));
    processEvents();
    // The banner cell is fetched again instead of reusing the earlier pointer, so the check does
    // not depend on the cell surviving the table's reload.
    EXPECT_TRUE(page->bannerCell()->chips().at(1)->isChosen());

    QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
    // The tap only starts the share: a request to the server and a picture have to be obtained
    // before the card reaches the messaging app, so the record is polled for.
    ASSERT_TRUE(advanceUntil([&] { return shares().size() == 1; }));
    // The share must name the option now chosen; sending the SKU the page was opened with would
    // put the wrong goods in the card.
    EXPECT_EQ(lastAskedSku("tamrino.goods.share"), chosen);
    const QJsonObject recorded = shares().at(0).toObject();
    EXPECT_EQ(recorded.value("scene").toInt(), 0) << "a friend chat";
    const QJsonObject card = recorded.value("media").toObject();
    EXPECT_EQ(card.value("type").toString(), "miniprogram");
    EXPECT_EQ(card.value("userName").toString(), "gh_lanxu_shop");
    EXPECT_EQ(card.value("path").toString(), "pages/goods/detail?sku_id=" + chosen);
    // A byte count above zero shows that the card carried an actual picture, not just its text
    // fields.
    EXPECT_GT(card.value("hd_image_bytes").toInt(), 0);
}

TEST_F(GoodsDetail, AShareCardPictureNamingALocalFileIsNeitherReadNorSent) {
    VirtualTimeScope time;
    QTemporaryDir folder;
    const QString secret = folder.filePath("secret.png");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The file is a real, readable picture, so an absent share cannot be put down to a broken
    // image.
    ASSERT_TRUE(picture.save(secret));
    // The share interface names a picture of this machine instead of a web address.
    CommandRegistry& commands = harness.server().commands();
    // The command is copied out by value before add() registers the same name again, so the
    // replacement below can still call the server's own handler.
    const CommandRegistry::Command original = *commands.find("tamrino.goods.share");
    commands.add(
        "tamrino.goods.share",
        [original, secret](const CommandRequest& request) {
            // The reply is the server's own with one field swapped. Everything else about it stays
            // valid, so image_url is the single reason for the share to stop. Both captures are by
            // value because the handler runs after this statement has ended.
            Envelope reply = original.handler(request);
            QJsonObject data = reply.data.toObject();
            data.insert("image_url", QUrl::fromLocalFile(secret).toString());
            reply.data = data;
            return reply;
        },
        original.needsUser);

    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
    // Shows that the tap did reach the server. Without this wait, the empty share list below would
    // also pass if the button had done nothing.
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    // An absence can be checked only after the share has had time to happen, so the clock moves
    // two seconds past the request.
    advanceFor(2);
    EXPECT_TRUE(shares().isEmpty()) << "nothing of the local file went to the messaging app";
}

TEST_F(GoodsDetail, AChosenChipStaysChosenWhenTheTableReloadsBeforeItsReply) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    // The starting state must be "not chosen", or the later checks would pass without the tap
    // having any effect.
    ASSERT_FALSE(page->bannerCell()->chips().at(1)->isChosen());
    // Holds the detail reply for two seconds of the test clock, so that the reload below falls
    // between the tap and its answer. Without the delay the reply might arrive first and hide a
    // lost choice.
    harness.post("delay", {{"cmd", "tamrino.goods.detail"}, {"seconds", 2}});
    QTest::mouseClick(page->bannerCell()->chips().at(1), Qt::LeftButton);
    // A picture arriving, or anything else, reloads the table while the reply is awaited.
    page->listTableView()->reloadData();
    processEvents();
    const QList<RVGoodsDetailSpecCell*> chips = page->bannerCell()->chips();
    // The loaded item is still that of 301 here, so a table drawn purely from it would mark the
    // old chip. The pending choice has to be kept outside the loaded data for this to hold.
    EXPECT_TRUE(chips.at(1)->isChosen());
    EXPECT_FALSE(chips.at(0)->isChosen());
    const QString chosen = page->currentSkuId();
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == chosen; }));
    processEvents();
    // Checked again after the reply, because the rows are then drawn from the new item and no
    // longer from the pending choice.
    EXPECT_TRUE(page->bannerCell()->chips().at(1)->isChosen());
}

TEST_F(GoodsDetail, AfterAFailedChangeTheShareAndTheRetryUseTheSkuChosen) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    // With times set to 1, the failure is used up by the request that the chip tap sends. The
    // retry further down then meets the normal server.
    harness.post("fail",
                 {{"cmd", "tamrino.goods.detail"}, {"code", 1}, {"msg", "商品信息获取失败"}, {"times", 1}});
    QTest::mouseClick(page->bannerCell()->chips().at(1), Qt::LeftButton);
    // The failed request does not undo the choice: this SKU is the one that both the share and the
    // retry must use.
    const QString chosen = page->currentSkuId();
    ASSERT_TRUE(advanceUntil([&] { return yf_placeholderContainer(page->view()) != nullptr; }));
    // Back stays usable over the failed placeholder.
    EXPECT_TRUE(page->topMenuView()->frontBackButton()->isVisible());

    // Shared while the failed placeholder is still up, which also shows that the bottom bar stays
    // usable in that state.
    QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.share"), chosen);
    // The retry reloads that same SKU, so what shows is what a share sends.
    auto* placeholder =
        qobject_cast<RVPlaceholderView*>(yf_placeholderContainer(page->view())->placeHolderView());
    ASSERT_NE(placeholder, nullptr);
    // The server's own message is shown as it came, not replaced with a general text.
    EXPECT_EQ(placeholder->titleLabel()->text(), "商品信息获取失败");
    // expandBtn is the placeholder's retry button.
    QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == chosen; }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.detail"), chosen);
}

// Runs five failures on one open page. For each one the case sets up its fault, share is tapped,
// and the HUD is polled until the expected text has been seen. The cases are ordered: the last two
// replace the server's share command, and nothing restores it afterwards within the test.
TEST_F(GoodsDetail, EveryShareFailureShowsItsOwnMessageAndSharesNothing) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    const QString share = QStringLiteral("tamrino.goods.share");
    // arrange runs immediately before the tap, so that a one-time fault is met by that case's own
    // request; shown is the text that the HUD must contain.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString shown;
    };
    // The reply is replaced last: the first three go through the server's own share reply.
    const Case cases[] = {
        {"server error",
         [&] {
             harness.post("fail", {{"cmd", share}, {"code", 1}, {"msg", "商品已下架"}, {"times", 1}});
         },
         QStringLiteral("商品已下架")},
        {"cancelled in the messaging app",
         [&] {
             // The share command succeeds here, and it is the messaging app's answer that fails.
             // Code -2 must read as cancelled by the user, while -1 in the next case gets the
             // general failure text.
             harness.post("messaging/outcome", {{"kind", "share"}, {"errCode", -2}, {"times", 1}});
         },
         QStringLiteral("用户已取消")},
        {"failed in the messaging app",
         [&] {
             harness.post("messaging/outcome", {{"kind", "share"}, {"errCode", -1}, {"times", 1}});
         },
         RVGoodsShare::kFailedText},
        {"picture that cannot load",
         [&] {
             // The address lies on the test server itself, so it is an ordinary web address and
             // the share gets as far as loading the picture before it fails.
             const QString missing = harness.server().baseUrl().toString() + "goods/pictures/x_0x10.png";
             harness.server().commands().add(share, [missing](const CommandRequest&) {
                 return Envelope::ok(QJsonObject{{"title", "t"}, {"image_url", missing}});
             });
         },
         RVGoodsShare::kPictureFailedText},
        {"reply without a picture address",
         [&] {
             // A reply without image_url must end in the same message as a picture that failed to
             // load, so the user is told something instead of the tap going quiet.
             harness.server().commands().add(share, [](const CommandRequest&) {
                 return Envelope::ok(QJsonObject{{"title", "t"}});
             });
         },
         RVGoodsShare::kPictureFailedText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records add up over the cases, so the count is compared with its value before the
        // tap and not with zero.
        const qsizetype sharedBefore = shares().size();
        c.arrange();
        QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
        QString seen;
        EXPECT_TRUE(advanceUntil([&] {
            // The text is kept as soon as it shows, because the HUD can hide again by itself.
            // After a timeout, seen still holds the last message and goes into the failure output.
            if (!hudText(page->view()).isEmpty()) {
                seen = hudText(page->view());
            }
            return seen.contains(c.shown); // a long text shows as a plain, centred message
        })) << seen.toStdString();
        // The count is checked just for faults that strike before the handover. In the cancelled
        // and failed cases the messaging app has already been reached, so a record there would be
        // no error.
        if (c.shown == RVGoodsShare::kPictureFailedText || c.shown == "商品已下架") {
            EXPECT_EQ(shares().size(), sharedBefore) << "nothing reached the messaging app";
        }
        // Four seconds let the message go away. If it stayed, the next case could read it as its
        // own result; the last two cases expect the same text, so the second would pass without
        // showing anything.
        Clock::advance(4);
        processEvents();
    }
}

TEST_F(GoodsDetail, ScrollingFadesTheTopBarShowsBackToTopAndADragSwitchesTheTab) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    UITableView* table = page->listTableView();
    const int t = RVGoodsDetailController::threshold();
    // The fade runs over the screen width less the threshold, so the expected fraction is the
    // scroll offset divided by this width, for example 100 / fadeWidth at offset 100.
    const double fadeWidth = DeviceProfile::current().screenWidth - t;

    table->setContentOffset({0, 100});
    processEvents();
    EXPECT_NEAR(page->topMenuView()->fraction(), 100 / fadeWidth, 1e-6);
    EXPECT_FALSE(page->floatingBtn()->isVisible()) << "not yet past the threshold";
    table->setContentOffset({0, 300});
    processEvents();
    EXPECT_TRUE(page->floatingBtn()->isVisible());
    EXPECT_DOUBLE_EQ(page->topMenuView()->fraction(), 300 / fadeWidth) << "past 1 it is passed on";
    // The step from 300 back to 250 tests the direction of the scroll; the small step on to 260
    // then brings the button back so that it can be clicked.
    table->setContentOffset({0, 250});
    processEvents();
    EXPECT_FALSE(page->floatingBtn()->isVisible()) << "scrolling back up hides it at once";
    table->setContentOffset({0, 260});
    processEvents();
    ASSERT_TRUE(page->floatingBtn()->isVisible());
    QTest::mouseClick(page->floatingBtn(), Qt::LeftButton);
    // The button scrolls to the top over time, so the offset is polled until it reaches exactly 0.
    ASSERT_TRUE(advanceUntil([&] { return table->contentOffset().y() == 0; }));
    EXPECT_EQ(page->topMenuView()->currentIndex(), 0) << "the page's own scroll changes no tab";

    // A finger drag that brings the first picture under the top bar selects "详情".
    const double pictures = table->rectForSection(1).top();
    // Leaves the first picture 100 points short of the line where the tab changes. The drag below
    // covers 250 points upwards, which carries it well past that line even if the start of the
    // gesture is lost.
    table->setContentOffset({0, pictures - t - 100});
    processEvents();
    EXPECT_EQ(page->topMenuView()->currentIndex(), 0);
    // Starting 40 points above the table's lower edge leaves room for the 250-point upward drag.
    const QPoint from(200, table->height() - 40);
    QTest::mousePress(table, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 10; ++i) {
        // Each move of 25 points is one frame of 1/60 second apart. Ten moves with no time between
        // them would give the scroll view no sensible speed to work with.
        Clock::advance(1.0 / 60.0);
        QTest::mouseMove(table, from - QPoint(0, 25 * i));
    }
    QTest::mouseRelease(table, Qt::LeftButton, {}, from - QPoint(0, 250));
    // Two seconds let the scroll after the release come to rest before the tab is read.
    Clock::advance(2);
    processEvents();
    EXPECT_EQ(page->topMenuView()->currentIndex(), 1);
    page->topMenuView()->didClickLeftLabel();
    ASSERT_TRUE(advanceUntil([&] { return table->contentOffset().y() == 0; }));
    EXPECT_EQ(page->topMenuView()->currentIndex(), 0);
}

TEST_F(GoodsDetail, AnUnknownSkuFailsAndTheDetailTabStillWorksWithoutPictures) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("");
    ASSERT_NE(page, nullptr);
    // Both conditions are needed. lastAskedSku() also returns "" when nothing has been asked, so
    // the check after this wait would prove nothing without a recorded request.
    ASSERT_TRUE(advanceUntil([&] {
        return yf_placeholderContainer(page->view()) != nullptr &&
               !requests("tamrino.goods.detail").isEmpty();
    }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.detail"), "");
    EXPECT_EQ(page->listTableView()->numberOfRowsInSection(1), 0);
    // The "详情" tab with no picture rows scrolls to the section's head instead of failing.
    page->topMenuView()->didClickRightLabel();
    Clock::advance(1);
    processEvents();
    EXPECT_EQ(page->topMenuView()->currentIndex(), 1);
    page->topMenuView()->didClickLeftLabel();
    EXPECT_EQ(page->topMenuView()->currentIndex(), 0);
    // Back pops the page.
    QTest::mouseClick(page->topMenuView()->frontBackButton(), Qt::LeftButton);
    Clock::advance(1);
    processEvents();
    // The popped page may already have been deleted, so its pointer is compared but not
    // dereferenced.
    EXPECT_NE(homeStack()->topViewController(), page);
}

// The page says its name where the focus lands as it comes (its back button, whichever layer
// of its own bar shows), as a page under a navigation bar does; its header row is heard by the
// goods' name and price as the focus comes to it, and reads as its parts (brand, name, price,
// bonus, each option), not as one list item saying all of them.
TEST_F(GoodsDetail, ItsBackButtonNamesThePageAndItsHeaderIsHeardByNameAndPrice) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    RVGoodsDetailMenuView* bar = page->topMenuView();
    // The bar has a front and a behind layer, each with its own back button. Focus can land on
    // either one, so both need the same name and description.
    for (RVButton* back : {bar->frontBackButton(), bar->behindBackButton()}) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(back);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("返回"));
        EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("商品详情"));
    }

    RVGoodsDetailBannerCell* banner = page->bannerCell();
    ASSERT_NE(banner, nullptr);
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(banner);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::ListItem);
    const RVGoodsDetailItem& item = page->detailItem();
    // The expected price text is built from the loaded item, so the check follows the server's
    // data and contains no fixed amount.
    const QString price = RVGoodsPriceText::priceSpoken(item.infoItem.price, item.infoItem.market_price);
    EXPECT_EQ(header->text(QAccessible::Name), item.infoItem.goods_name + QStringLiteral("，") + price);
    EXPECT_FALSE(header->text(QAccessible::Description).contains(banner->goodsNameLabel()->text()))
        << "the parts are said again in the row's description";
    // By the keyboard, once the page has come in: Tab from 返回 comes to the header, heard once
    // by its name and price.
    ASSERT_TRUE(advanceUntil([&] { return !homeStack()->isTransitioning(); }));
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // window is activated before the keyboard walk.
    QApplication::setActiveWindow(delegate->window());
    // Sends Tab to the widget that has the focus, as a real key press would go, or to the window
    // while nothing is focused yet.
    const auto tab = [this] {
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : delegate->window();
        QTest::keyClick(receiver, Qt::Key_Tab);
        processEvents();
    };
    const auto focusedLabel = [] {
        return UIAccessibilityAudit::label(
                   UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()))
            .toStdString();
    };
    // The walk is limited to ten steps, so a button that cannot be reached fails the assertion
    // below instead of looping without end.
    for (int i = 0; i < 10 && focusedLabel() != "Button '返回'"; ++i) {
        tab();
    }
    ASSERT_EQ(focusedLabel(), "Button '返回'");
    QStringList walked;
    for (int i = 0; i < 10 && QApplication::focusWidget() != banner; ++i) {
        // A new recorder for each Tab, so each entry in walked holds just the announcements of
        // that one step. The list also serves as the trace printed when the header is not reached.
        AccessibleEvents events;
        tab();
        walked << events.focused().join(QStringLiteral(" | "));
    }
    EXPECT_EQ(QApplication::focusWidget(), banner) << walked.join(QStringLiteral(", ")).toStdString();
    // Announcements within one step are joined with " | ", so a header announced twice would not
    // equal its single label. This one comparison therefore checks both the wording and that it is
    // heard once.
    EXPECT_EQ(walked.value(walked.size() - 1).toStdString(),
              UIAccessibilityAudit::label(header).toStdString());
    QStringList parts;
    // A std::function and not auto, because the lambda calls itself. It walks the whole subtree
    // below the header, since the parts may sit inside nested containers.
    const std::function<void(QAccessibleInterface*)> collect = [&](QAccessibleInterface* element) {
        for (int i = 0; i < element->childCount(); ++i) {
            if (QAccessibleInterface* child = element->child(i)) {
                // An element without a name adds no part, but its children are still visited.
                if (!child->text(QAccessible::Name).isEmpty()) {
                    parts << UIAccessibilityAudit::label(child);
                }
                collect(child);
            }
        }
    };
    collect(header);
    for (const QString& part :
         {QStringLiteral("StaticText '%1'").arg(item.shopItem.siteName),
          QStringLiteral("StaticText '%1'").arg(item.infoItem.goods_name),
          UIAccessibilityAudit::label(QAccessible::queryAccessibleInterface(banner->priceLabel())),
          UIAccessibilityAudit::label(QAccessible::queryAccessibleInterface(banner->earnLabel())),
          QStringLiteral("Button '经典款'"), QStringLiteral("Button '升级款'")}) {
        // Membership is checked and not equality, so the header may hold further parts, such as
        // the remaining options.
        EXPECT_TRUE(parts.contains(part))
            << part.toStdString() << " not among " << parts.join(", ").toStdString();
    }
}

TEST_F(GoodsDetail, ScreenshotsOnBothDevices) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        // The profile is set before the launch because the screens are laid out for the current
        // device; the earlier one is put back after the process has ended.
        const DeviceProfile saved = DeviceProfile::current();
        DeviceProfile::setCurrent(profile);
        {
            VirtualTimeScope time;
            launchSignedIn();
            RVGoodsDetailController* page = openByRoute("301");
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
            Clock::advance(1);
            // The condition is never true, so this waits out its full limit and gives drawing time
            // to finish before the picture is taken.
            waitFor([] { return false; }, 400);
            const QString suffix = profile.hasNotch ? "x" : "8";
            saveScreenshot(delegate->window(), "goods-detail-" + suffix);
            page->listTableView()->setContentOffset({0, 420});
            Clock::advance(1);
            waitFor([] { return false; }, 300);
            saveScreenshot(delegate->window(), "goods-detail-scrolled-" + suffix);
            // Ends the application while the virtual clock of this block is still in force; the
            // clock goes away with the block, before the fixture is rebuilt.
            endProcess();
        }
        DeviceProfile::setCurrent(saved);
        // The test framework runs TearDown and SetUp once around the whole test, so a second
        // launch needs them called by hand. The last SetUp leaves a live fixture for the
        // framework's own TearDown.
        TearDown();
        SetUp();
    }
}
