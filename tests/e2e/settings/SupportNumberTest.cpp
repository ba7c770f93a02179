// The customer service number of the privacy policy on a desktop without a dialler, through the
// window on both phones: 我的, 设置, 隐私政策, the policy, a tap on 客服电话 10086; the number is
// copied as written and, pasted into a chat, sent as written.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "Clock.h"
#include "DesktopHandlers.h"
#include "DesktopUrlOpener.h"
#include "DeviceProfile.h"
#include "DeviceSources.h"
#include "PrivateDesktopFolders.h"
#include "ProgressHUD.h"
#include "RVMessageItem.h"
#include "RVTabBarController.h"
#include "RVWebViewController.h"
#include "ScreenChecks.h"
#include "UINavigationController.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "WQAttributedTextView.h"
#include "WQMT_BaseChatController.h"
#include "WQMT_InputBarController.h"
#include "WQMessageInputView.h"
#include "WebContent.h"
#include "WebEngineAccessibility.h"
#include "WebPageTap.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace testing_support;

namespace {

// Folders with no application for "tel", read by the desktop's handler lookup from the start.
[[maybe_unused]] const PrivateDesktopFolders& kDesktop = PrivateDesktopFolders::shared();

// As the client's main does: before the program's first web page, since the engine reads it once.
class WebEngineAccessibilityEnvironment : public ::testing::Environment {
public:
    void SetUp() override { web_engine_accessibility::prepare(); }
};
const auto* const kWebEngineAccessibility =
    ::testing::AddGlobalTestEnvironment(new WebEngineAccessibilityEnvironment);

} // namespace

class SupportNumber : public ProfiledShellFixture {
protected:
    void TearDown() override {
        DeviceSources::setKind(DeviceSourceKind::Synthetic);
        ProfiledShellFixture::TearDown();
    }
    [[nodiscard]] QString hudText() const {
        const ProgressHUD* hud = ProgressHUD::HUDForView(window());
        if (!hud || !hud->isVisible()) {
            return {};
        }
        QStringList texts;
        for (const QLabel* label : hud->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join(QLatin1Char(' '));
    }
};

INSTANTIATE_TEST_SUITE_P(Devices, SupportNumber,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

TEST_P(SupportNumber, ThePolicysNumberIsCopiedAndSentAsWritten) {
    VirtualTimeScope time(QDateTime::currentMSecsSinceEpoch());
    ASSERT_FALSE(DesktopHandlers::defaultForScheme(QStringLiteral("tel")).has_value()) << "no dialler here";
    launchSignedIn();
    ASSERT_TRUE(waitForSignedInLink());
    QApplication::setActiveWindow(window());
    tabBar()->setSelectedIndex(3);
    settle(1);
    for (const QString& step :
         {QStringLiteral("设置"), QStringLiteral("隐私政策"), QStringLiteral("沃澜奇隐私权政策")}) {
        ASSERT_TRUE(advanceUntil([&] { return tapShownText(window(), step); }, 5))
            << step.toStdString() << " in " << textsOnScreen(window()).join(" | ").toStdString();
        settle(1);
    }
    auto* mineStack = qobject_cast<UINavigationController*>(tabBar()->selectedViewController());
    ASSERT_NE(mineStack, nullptr);
    auto* web = qobject_cast<RVWebViewController*>(mineStack->topViewController());
    ASSERT_NE(web, nullptr);
    // The page is up once it has told the server it shows.
    ASSERT_TRUE(advanceUntil(
        [&] {
            for (const QJsonValue& entry : requests(QStringLiteral("h5.seen"))) {
                if (entry.toObject().value("params").toObject().value("page").toString() == "privacyPolicy") {
                    return true;
                }
            }
            return false;
        },
        10, 0.1, kWebPagePatienceMs));
    saveScreenshot(window(), QStringLiteral("e2e-support-number-policy-%1").arg(device()));

    Clipboard::setString({});
    DeviceSources::setKind(DeviceSourceKind::Real);
    ASSERT_TRUE(tapWebElement(web, "tel"));
    // The page hands the link over in its own time; the notice stays while the client's clock stands.
    ASSERT_TRUE(
        waitFor([&] { return hudText().contains(DesktopUrlOpener::kNoDialerText); }, kWebPagePatienceMs));
    saveScreenshot(window(), QStringLiteral("e2e-support-number-copied-%1").arg(device()));
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    EXPECT_EQ(Clipboard::string().toStdString(), "10086");

    // Pasted into a chat and sent, it is the number.
    tabBar()->setSelectedIndex(RVTabBarController::kMessagesTabIndex);
    settle(0.5);
    WQMT_BaseChatController* chat = openChatWith(kService);
    ASSERT_NE(chat, nullptr);
    QWidget* field = chat->inputBar()->inputView()->inputTextView();
    QTest::mouseClick(chat->inputBar()->inputView()->inputTextView()->viewport(), Qt::LeftButton);
    settle(0.5);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    settle(0.2);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(
        advanceUntil([&] { return !requests(QStringLiteral("customer.visitor.msg.send")).isEmpty(); }));
    const QJsonObject content = QJsonDocument::fromJson(requests(QStringLiteral("customer.visitor.msg.send"))
                                                            .last()
                                                            .toObject()
                                                            .value("params")
                                                            .toObject()
                                                            .value("content")
                                                            .toString()
                                                            .toUtf8())
                                    .object();
    EXPECT_EQ(content.value("content").toString().toStdString(), "10086");
}
