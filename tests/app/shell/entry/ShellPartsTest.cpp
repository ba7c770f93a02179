// Reading the version answer and invite codes, the agreement links and the screen registry.
#include "ImageAssets.h"
#include "RVInterfaceConfig.h"
#include "RVInviteCodeController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVPrivacyPolicyController.h"
#include "RVScreenRegistry.h"
#include "RVVersionUpdateController.h"
#include "RVVersionUpdateInfo.h"
#include "TestSupport.h"
#include "UIViewController.h"

#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace testing_support;

TEST(VersionUpdateInfo, OnlyTextAnswersOneToThreeOfferAnUpdate) {
    struct Case {
        QVariant data;
        std::optional<bool> forced; // nullopt: no dialog
    };
    const auto answer = [](const QVariant& renewal) {
        return QVariant(
            QVariantMap{{"is_renewal", renewal}, {"version", "2.0.1"}, {"content", "说明"}, {"url", "u"}});
    };
    const Case cases[] = {
        {answer("1"), false},
        {answer("2"), true},
        {answer("3"), true},
        {answer("0"), std::nullopt},
        {answer(""), std::nullopt},
        {answer(1), std::nullopt},
        {answer(QVariant()), std::nullopt},
        {QVariantMap{{"is_renewal", "1"}, {"url", 5}}, std::nullopt},
        {QVariantMap{{"is_renewal", "1"}}, false},
        {QStringLiteral("1"), std::nullopt},
        {QVariantList{"1"}, std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = RVVersionUpdateInfo::fromReplyData(c.data);
        ASSERT_EQ(info.has_value(), c.forced.has_value()) << qPrintable(c.data.toString());
        if (info) {
            EXPECT_EQ(info->forceUpdate, *c.forced);
        }
    }
    const auto info = RVVersionUpdateInfo::fromReplyData(answer("1"));
    EXPECT_EQ(info->version, "2.0.1");
    EXPECT_EQ(info->content, "说明");
    EXPECT_EQ(info->url, "u");
}

TEST(VersionUpdateDialog, LongNotesScrollInsideAFixedHeight) {
    RVVersionUpdateController dialog;
    dialog.setTargetVersion("3.1.0");
    dialog.setUpdateContent(QStringList(40, QStringLiteral("新增了很多功能")).join('\n'));
    dialog.view()->resize(375, 812);
    dialog.view()->show();
    processEvents();
    EXPECT_EQ(dialog.titleLabel()->text(), "是否升级到3.1.0版本？");
    EXPECT_EQ(dialog.contentView()->height(), 100);
    EXPECT_GT(dialog.contentView()->document()->size().height(), 100);
    // A slim phone-style indicator, not a desktop scroll bar that eats into the text.
    EXPECT_GT(dialog.contentView()->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(dialog.contentView()->verticalScrollBar()->width(), 4);
    EXPECT_TRUE(ImageAssets::missingNames().isEmpty()) << qPrintable(ImageAssets::missingNames().join(", "));
    saveScreenshot(dialog.view(), "version-dialog-long-notes");
}

TEST(InviteCode, TheInviterIsTheValueOfTheLeadingDigits) {
    const std::pair<QString, int> cases[] = {
        {"10002", 10002}, {"10002abc", 10002}, {"abc", 0},         {"", 0},
        {"0", 0},         {" 12", 0},          {"99999999999", 0}, {"１２", 0},
    };
    for (const auto& [code, inviter] : cases) {
        EXPECT_EQ(RVInviteCodeController::inviterFromCode(code), inviter) << qPrintable(code);
    }
}

TEST(PrivacyAlert, EachAgreementLinkOpensItsPageAndOtherTextOpensNothing) {
    const std::pair<QString, QString> links[] = {
        {"privateProtocol", "/about/privacyPolicy"},
        {"userProtocol", "/about/userAgreement"},
        {"accountUseProtocol", "/about/legalStatement"},
        {"accountPrivateProtocol", "/about/platformServiceAgreement"},
    };
    // The agreements load from the configured page host, the same pages the settings list opens.
    RVInterfaceConfig::shared().setHostUrl("http://127.0.0.1:8123");
    for (const auto& [link, path] : links) {
        const QString page = RVPrivacyPolicyAlertController::pageUrlForLink(link);
        EXPECT_EQ(page, "http://127.0.0.1:8123" + path);
    }
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(RVPrivacyPolicyAlertController::pageUrlForLink(links[row].first),
                  RVPrivacyPolicyController::pageUrl(row));
    }
    EXPECT_TRUE(RVPrivacyPolicyAlertController::pageUrlForLink("https://elsewhere.example").isEmpty());

    QStringList opened;
    RVScreenRegistry::registerScreen("RVWebViewController", [&](const QString& url) {
        opened << url;
        return new UIViewController();
    });
    RVPrivacyPolicyAlertController alert;
    EXPECT_FALSE(alert.shouldInteractWithURL(QUrl("userProtocol")));
    EXPECT_TRUE(alert.shouldInteractWithURL(QUrl("https://elsewhere.example")));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.value(0), "http://127.0.0.1:8123/about/userAgreement");
    RVScreenRegistry::unregisterScreen("RVWebViewController");
    RVInterfaceConfig::shared().reset();
}

TEST(ScreenRegistry, RoutesReachOnlyRegisteredRoutableScreens) {
    RVScreenRegistry::registerScreen("RVOpenScreen", [](const QString& argument) {
        auto* screen = new UIViewController();
        screen->setTitle(argument);
        return screen;
    });
    RVScreenRegistry::registerScreen(
        "RVInnerScreen", [](const QString&) { return new UIViewController(); }, false);
    std::unique_ptr<UIViewController> open(RVScreenRegistry::createRoutable("RVOpenScreen", "key"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->title(), "key");
    EXPECT_EQ(RVScreenRegistry::createRoutable("RVInnerScreen"), nullptr);
    std::unique_ptr<UIViewController> inner(RVScreenRegistry::create("RVInnerScreen"));
    EXPECT_NE(inner, nullptr);
    EXPECT_EQ(RVScreenRegistry::createRoutable("QWidget"), nullptr);
    EXPECT_EQ(RVScreenRegistry::createRoutable(""), nullptr);
    RVScreenRegistry::unregisterScreen("RVOpenScreen");
    RVScreenRegistry::unregisterScreen("RVInnerScreen");
}
