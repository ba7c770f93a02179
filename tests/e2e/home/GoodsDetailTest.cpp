// The goods detail against the platform server: opened by its route, rendered, an option
// changed, shared as a mini-program card; a failed change; a page without pictures.
#include "ShellFixture.h"

#include "AppDelegate.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "DeviceProfile.h"
#include "PlatformServer.h"
#include "RVControllerPushHelper.h"
#include "RVGoodsDetailBannerCell.h"
#include "RVGoodsDetailBottomView.h"
#include "RVGoodsDetailController.h"
#include "RVGoodsDetailMenuView.h"
#include "RVGoodsDetailSpecCell.h"
#include "RVGradientButton.h"
#include "RVNavigationController.h"
#include "RVPlaceholderView.h"
#include "RVTabBarController.h"
#include "UIAccessibilityAudit.h"
#include "UITableView.h"
#include "UIViewPlaceholder.h"
#include "UIWindow.h"
#include "YFPlaceholderContainer.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace testing_support;

class GoodsDetail : public ShellFixture {
protected:
    RVNavigationController* homeStack() const {
        return tabBar() ? qobject_cast<RVNavigationController*>(tabBar()->viewControllers().value(0))
                        : nullptr;
    }
    RVGoodsDetailController* openByRoute(const QString& sku) {
        RVControllerPushHelper::pushControllerWithPushParamer(
            QVariantMap{{"page", "vesk://goods/details"}, {"key1", sku}});
        processEvents();
        return qobject_cast<RVGoodsDetailController*>(homeStack()->topViewController());
    }
    QJsonArray shares() { return harness.get("shares?kind=share").value("shares").toArray(); }
    QString lastAskedSku(const QString& cmd) {
        const QJsonArray asked = requests(cmd);
        return asked.isEmpty()
                   ? QString()
                   : asked.last().toObject().value("params").toObject().value("sku_id").toString();
    }
};

TEST_F(GoodsDetail, RendersChangesOptionAndSharesAMiniProgramCard) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->skuId(), "301");
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    RVGoodsDetailBannerCell* banner = page->bannerCell();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->goodsNameLabel()->text().isEmpty());
    EXPECT_EQ(page->detailItem().infoItem.goodsSkuList.size(), 2) << "the option text was parsed";
    EXPECT_EQ(page->listTableView()->numberOfRowsInSection(1), 3);
    EXPECT_TRUE(UIAccessibilityAudit::problems(page->view()).isEmpty())
        << UIAccessibilityAudit::report(page->view()).toStdString();

    // "升级款" of the style leads to another SKU.
    const QList<RVGoodsDetailSpecCell*> chips = banner->chips();
    ASSERT_EQ(chips.size(), 5);
    QTest::mouseClick(chips.at(1), Qt::LeftButton);
    const QString chosen = page->currentSkuId();
    EXPECT_NE(chosen, "301");
    EXPECT_EQ(page->skuId(), "301");
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == chosen; }));
    processEvents();
    EXPECT_TRUE(page->bannerCell()->chips().at(1)->isChosen());

    QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return shares().size() == 1; }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.share"), chosen);
    const QJsonObject recorded = shares().at(0).toObject();
    EXPECT_EQ(recorded.value("scene").toInt(), 0) << "a friend chat";
    const QJsonObject card = recorded.value("media").toObject();
    EXPECT_EQ(card.value("type").toString(), "miniprogram");
    EXPECT_EQ(card.value("userName").toString(), "gh_lanxu_shop");
    EXPECT_EQ(card.value("path").toString(), "pages/goods/detail?sku_id=" + chosen);
    EXPECT_GT(card.value("hd_image_bytes").toInt(), 0);
}

TEST_F(GoodsDetail, AShareCardPictureNamingALocalFileIsNeitherReadNorSent) {
    VirtualTimeScope time;
    QTemporaryDir folder;
    const QString secret = folder.filePath("secret.png");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(secret));
    // The share interface names a picture of this machine instead of a web address.
    CommandRegistry& commands = harness.server().commands();
    const CommandRegistry::Command original = *commands.find("tamrino.goods.share");
    commands.add(
        "tamrino.goods.share",
        [original, secret](const CommandRequest& request) {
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
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    advanceFor(2);
    EXPECT_TRUE(shares().isEmpty()) << "nothing of the local file went to the messaging app";
}

TEST_F(GoodsDetail, AfterAFailedChangeTheShareAndTheRetryUseTheSkuChosen) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("301");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
    processEvents();
    harness.post("fail",
                 {{"cmd", "tamrino.goods.detail"}, {"code", 1}, {"msg", "商品信息获取失败"}, {"times", 1}});
    QTest::mouseClick(page->bannerCell()->chips().at(1), Qt::LeftButton);
    const QString chosen = page->currentSkuId();
    ASSERT_TRUE(advanceUntil([&] { return yf_placeholderContainer(page->view()) != nullptr; }));
    // Back stays usable over the failed placeholder.
    EXPECT_TRUE(page->topMenuView()->frontBackButton()->isVisible());

    QTest::mouseClick(page->bottomMenuView()->shareButton(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return !requests("tamrino.goods.share").isEmpty(); }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.share"), chosen);
    // The retry reloads that same SKU, so what shows is what a share sends.
    auto* placeholder =
        qobject_cast<RVPlaceholderView*>(yf_placeholderContainer(page->view())->placeHolderView());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->titleLabel()->text(), "商品信息获取失败");
    QTest::mouseClick(placeholder->expandBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == chosen; }));
    EXPECT_EQ(lastAskedSku("tamrino.goods.detail"), chosen);
}

TEST_F(GoodsDetail, AnUnknownSkuFailsAndTheDetailTabStillWorksWithoutPictures) {
    VirtualTimeScope time;
    launchSignedIn();
    RVGoodsDetailController* page = openByRoute("");
    ASSERT_NE(page, nullptr);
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
    EXPECT_NE(homeStack()->topViewController(), page);
}

TEST_F(GoodsDetail, ScreenshotsOnBothDevices) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        const DeviceProfile saved = DeviceProfile::current();
        DeviceProfile::setCurrent(profile);
        {
            VirtualTimeScope time;
            launchSignedIn();
            RVGoodsDetailController* page = openByRoute("301");
            ASSERT_NE(page, nullptr);
            ASSERT_TRUE(advanceUntil([&] { return page->detailItem().skuItem.sku_id == "301"; }));
            Clock::advance(1);
            waitFor([] { return false; }, 400);
            const QString suffix = profile.hasNotch ? "x" : "8";
            saveScreenshot(delegate->window(), "goods-detail-" + suffix);
            page->listTableView()->setContentOffset({0, 420});
            Clock::advance(1);
            waitFor([] { return false; }, 300);
            saveScreenshot(delegate->window(), "goods-detail-scrolled-" + suffix);
            endProcess();
        }
        DeviceProfile::setCurrent(saved);
        TearDown();
        SetUp();
    }
}
