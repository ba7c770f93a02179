// Sharing to the outside messaging app: what reaches the app, and what the caller is told.
#include "LoginFixture.h"

#include "AppDelegate.h"
#include "ImageDataType.h"
#include "MessagingAppApi.h"
#include "RVShareManager.h"

#include <QImage>
#include <QRandomGenerator>

using namespace testing_support;

namespace {

// The status starts at -1, a value outside the 0 to 4 that the tests here expect, so an answer
// that never came cannot pass for a real one.
struct Outcome {
    int status = -1;
    QString message;
};

// Plain pictures are one flat red and compress to very little. Noisy ones hardly compress as JPEG,
// so their side length decides on which side of the thumbnail limit they fall. The fixed seed
// gives the same pixels, and so the same encoded size, on every call and every run.
QImage picture(int side, bool noisy) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor("#e83b3b"));
    if (noisy) {
        QRandomGenerator random(7);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                image.setPixel(x, y, random.generate());
            }
        }
    }
    return image;
}

// Builds a new item with its own pictures on each call, so a test may change its copy, and two
// calls give pictures that encode to the same size.
RVShareContentItem goodsCard() {
    RVShareContentItem item;
    item.contentType = RVShareContentItem::MiniProgram;
    item.shareTitle = QStringLiteral("秋季新款羊毛衫");
    item.shareDescription = QStringLiteral("分享赚 ¥12.00");
    item.thumbImage = picture(120, false);
    item.bigImage = picture(500, false);
    item.shareUrl = QStringLiteral("https://www.lanxutong.com/goods/8812");
    item.userName = QStringLiteral("gh_3f1c0a77e2b9");
    item.miniProgramPath = QStringLiteral("pages/goods/detail?sku=8812");
    return item;
}

} // namespace

class Share : public LoginFixture {
protected:
    // The installed flag is static and outlives the test. It is set back here because tests leave
    // it off, and the next one expects the app to be there.
    void TearDown() override {
        MessagingAppApi::setAppInstalled(true);
        LoginFixture::TearDown();
    }
    // Shares and waits for the one answer the caller gets.
    Outcome share(const RVShareContentItem& item, int shareType) {
        Outcome outcome;
        int calls = 0;
        RVShareManager::shareWithContent(item, shareType, [&](int status, const QString& message) {
            ++calls;
            outcome = {status, message};
        });
        waitFor([&] { return calls > 0; });
        // One more round of events after the first answer gives a second, queued answer the chance
        // to arrive, so that the count below catches a handler called twice as well as one never
        // called.
        processEvents();
        EXPECT_EQ(calls, 1);
        return outcome;
    }
    // Asks the server again on every call. The records stand in the order the shares were sent,
    // which is what the tests' fixed indexes rely on.
    QJsonArray shares() { return harness.get("shares").value("shares").toArray(); }
};

TEST_F(Share, AGoodsCardReachesTheAppAsAMiniProgramCardWithItsFields) {
    const Outcome outcome = share(goodsCard(), RVShareManager::FriendChat);
    EXPECT_EQ(outcome.status, RVShareManager::Success);
    EXPECT_EQ(outcome.message, "成功");
    ASSERT_EQ(shares().size(), 1);
    const QJsonObject recorded = shares().at(0).toObject();
    EXPECT_EQ(recorded.value("appid").toString(), "wxd80a5f3e9b6c2714");
    EXPECT_EQ(recorded.value("scene").toInt(), 0); // a friend chat
    EXPECT_EQ(recorded.value("title").toString(), "秋季新款羊毛衫");
    EXPECT_EQ(recorded.value("description").toString(), "分享赚 ¥12.00");
    EXPECT_GT(recorded.value("thumb_bytes").toInt(), 0);
    const QJsonObject card = recorded.value("media").toObject();
    EXPECT_EQ(card.value("type").toString(), "miniprogram");
    EXPECT_EQ(card.value("webpageUrl").toString(), "https://www.lanxutong.com/goods/8812");
    EXPECT_EQ(card.value("userName").toString(), "gh_3f1c0a77e2b9");
    EXPECT_EQ(card.value("path").toString(), "pages/goods/detail?sku=8812");
    EXPECT_EQ(card.value("miniProgramType").toInt(), 2);
    // The big picture of a mini program card goes through the same size-limited encoding as a
    // thumbnail, so its expected size comes from thumbnailData and not from a full-quality JPEG.
    EXPECT_EQ(card.value("hd_image_bytes").toInt(),
              RVShareManager::thumbnailData(goodsCard().bigImage).size());
}

TEST_F(Share, TheAppsAnswerBecomesTheStatusAndTextOfTheCaller) {
    struct Case {
        int errCode;
        int status;
        const char* text;
    };
    for (const Case& c :
         {Case{0, 0, "成功"}, Case{-2, 1, "用户已取消"}, Case{-4, 2, "用户已拒绝"}, Case{-5, 3, "失败"}}) {
        SCOPED_TRACE(c.errCode);
        // The app's next answer has to be set before the share is made, since share() returns only
        // after waiting for it. For example, errCode -2 set here comes back from the share below
        // as status 1 with the text for a cancelled share.
        harness.post("messaging/outcome", {{"kind", "share"}, {"errCode", c.errCode}});
        const Outcome outcome = share(goodsCard(), RVShareManager::Timeline);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.text);
    }
    // The scene is the same for all the shares made above, whichever way the app answered them.
    for (const QJsonValue& recorded : shares()) {
        EXPECT_EQ(recorded.toObject().value("scene").toInt(), 1); // the timeline
    }
}

TEST_F(Share, RefusedSharesReportBeforeAnythingReachesTheApp) {
    struct Case {
        const char* name;
        int contentType;
        int shareType;
        bool installed;
        int status;
        const char* text;
    };
    // The rows also fix the order of the checks. Share type -1 with the app not installed gives 3,
    // not 4, so the share type is judged before the installation. Type 0 is valid, so its row gets
    // as far as the installation check and gives 4.
    const Case cases[] = {
        {"share type 2", RVShareContentItem::WebPage, 2, true, 3, "不支持的分享类型"},
        {"negative share type", RVShareContentItem::WebPage, -1, false, 3, "不支持的分享类型"},
        {"not installed", RVShareContentItem::WebPage, 0, false, 4, "未安装微信"},
        {"music", RVShareContentItem::Music, 1, true, 3, "不支持音乐内容分享"},
        {"video", RVShareContentItem::Video, 1, true, 3, "不支持视频内容分享"},
        {"unknown content", 6, 1, true, 3, "不支持的内容类型"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessagingAppApi::setAppInstalled(c.installed);
        // Starts from a complete card and changes only the content type, so a refusal cannot come
        // from an empty title, address or picture.
        RVShareContentItem item = goodsCard();
        item.contentType = c.contentType;
        const Outcome outcome = share(item, c.shareType);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.message, c.text);
    }
    // One check after the loop covers every row: a single share that got through would leave a
    // record.
    EXPECT_TRUE(shares().isEmpty());
    // The list of platforms follows the installed flag at the time of the call, empty without the
    // app and both share types with it. checkAppInstalled(1) stays false even while the flag is
    // on.
    MessagingAppApi::setAppInstalled(false);
    EXPECT_TRUE(RVShareManager::availableaSharePlatforms().isEmpty());
    MessagingAppApi::setAppInstalled(true);
    EXPECT_EQ(RVShareManager::availableaSharePlatforms(), QList<int>({0, 1}));
    EXPECT_FALSE(RVShareManager::checkAppInstalled(1));
}

TEST_F(Share, TextImageAndWebPageSharesCarryOnlyWhatTheirKindNeeds) {
    RVShareContentItem text;
    text.contentType = RVShareContentItem::Text;
    text.shareTitle = QStringLiteral("快来澜序通赚奖金");
    text.thumbImage = picture(50, false);
    ASSERT_EQ(share(text, RVShareManager::FriendChat).status, 0);
    RVShareContentItem image;
    image.contentType = RVShareContentItem::Image;
    image.bigImage = picture(300, false);
    // The thumbnail is set on purpose: the zero thumb_bytes expected below shows that an image
    // share drops it, rather than that there was none to send.
    image.thumbImage = picture(50, false);
    ASSERT_EQ(share(image, RVShareManager::FriendChat).status, 0);

    const QJsonObject sentText = shares().at(0).toObject();
    EXPECT_TRUE(sentText.value("bText").toBool());
    EXPECT_EQ(sentText.value("text").toString(), "快来澜序通赚奖金");
    EXPECT_FALSE(sentText.contains("media"));
    const QJsonObject sentImage = shares().at(1).toObject();
    EXPECT_EQ(sentImage.value("media").toObject().value("type").toString(), "image");
    EXPECT_EQ(sentImage.value("thumb_bytes").toInt(), 0);
    // An image share sends the big picture at full quality, unlike the mini program card, whose
    // big picture is held to the thumbnail limit.
    EXPECT_EQ(sentImage.value("media").toObject().value("image_bytes").toInt(),
              ImageDataType::jpegData(image.bigImage, 1.0).size());
}

TEST_F(Share, ALargeThumbnailIsEncodedAgainAtLowerQuality) {
    const QImage small = picture(60, true);
    // Both size assertions make sure that the sample lies on the intended side of the limit.
    // Without them a change of encoder could leave the comparison below testing the other branch.
    ASSERT_LE(ImageDataType::jpegData(small, 1.0).size(), RVShareManager::kThumbLimit);
    EXPECT_EQ(RVShareManager::thumbnailData(small), ImageDataType::jpegData(small, 1.0));
    const QImage large = picture(400, true);
    ASSERT_GT(ImageDataType::jpegData(large, 1.0).size(), RVShareManager::kThumbLimit);
    EXPECT_EQ(RVShareManager::thumbnailData(large), ImageDataType::jpegData(large, 0.6));
}

TEST_F(Share, AuthorisationAnswersWithTheCodeOrTheReason) {
    struct Answer {
        int status = -1;
        QString code;
        QString message;
    };
    // Each call starts from a new Answer whose status is -1, so waiting for a status of 0 or more
    // ends on this request's answer and not on an earlier one's.
    const auto authorise = [&] {
        Answer answer;
        RVShareManager::sendWechatAuthRequestWithCompletionHandler(
            [&](int status, const QString& code, const QString& message) {
                answer = {status, code, message};
            });
        waitFor([&] { return answer.status >= 0; });
        return answer;
    };
    const Answer granted = authorise();
    EXPECT_EQ(granted.status, 0);
    EXPECT_FALSE(granted.code.isEmpty());
    EXPECT_EQ(granted.message, "成功");
    // Shares and sign-in requests are kept in one record, and the kind in the query picks out the
    // latter. Only one has been made so far, so it is the first.
    const QJsonObject asked = harness.get("shares?kind=auth").value("shares").toArray().at(0).toObject();
    EXPECT_EQ(asked.value("scope").toString(), "snsapi_userinfo");
    EXPECT_EQ(asked.value("state").toString(), "com.rovik.tessel.guide");

    harness.post("messaging/outcome", {{"kind", "auth"}, {"errCode", -4}});
    const Answer refused = authorise();
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(refused.code.isEmpty());
    EXPECT_EQ(refused.message, "用户已拒绝");

    // The status for a missing app is 4 as it is for shares, but the text is a different one, so
    // the two paths cannot share one message.
    MessagingAppApi::setAppInstalled(false);
    const Answer missing = authorise();
    EXPECT_EQ(missing.status, 4);
    EXPECT_EQ(missing.message, "应用未安装");
}

TEST_F(Share, OnlyTheAppsOwnAnswersCountAsHandled) {
    RVShareManager::sharedManager();
    // Three ways of not being an answer: another scheme, the app's own scheme with an unknown
    // action, and a web link whose path lacks the app id.
    EXPECT_FALSE(RVShareManager::shareManagerHandleOpenURL(QUrl("lanxu://goods/8812"), QString()));
    EXPECT_FALSE(
        RVShareManager::shareManagerHandleOpenURL(QUrl("wxd80a5f3e9b6c2714://unknown?errCode=0"), QString()));
    EXPECT_FALSE(RVShareManager::sharedManager().handleOpenUniversalLink(
        QUrl("https://www.lanxutong.com/vesk/other")));

    // A refused share still stores its handler, which the app's late answers then reach.
    Outcome outcome;
    RVShareManager::shareWithContent(goodsCard(), 5, [&](int status, const QString& message) {
        outcome = {status, message};
    });
    EXPECT_TRUE(
        RVShareManager::shareManagerHandleOpenURL(QUrl("wxd80a5f3e9b6c2714://send?errCode=-2"), QString()));
    EXPECT_EQ(outcome.status, 1);
    // Clearing the outcome shows that the second answer arrives as well: the stored handler is not
    // used up by the first. Both are checked without waiting, so the handler has to run before the
    // call returns.
    outcome = {};
    EXPECT_TRUE(RVShareManager::sharedManager().handleOpenUniversalLink(
        QUrl("https://www.lanxutong.com/vesk/wxd80a5f3e9b6c2714/send?errCode=0")));
    EXPECT_EQ(outcome.status, 0);
}
