// Reading invite codes, and the agreement links of the privacy alert.
#include "RVInterfaceConfig.h"
#include "RVInviteCodeController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVPrivacyPolicyController.h"
#include "RVScreenRegistry.h"
#include "TestSupport.h"
#include "UIViewController.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(InviteCode, TheInviterIsTheValueOfTheLeadingDigits) {
    // Reading stops at the first character that is not an ASCII digit, so "10002abc" gives 10002,
    // while a leading space or full-width digits give 0. 99999999999 is above the int maximum of
    // 2147483647 and also gives 0 instead of a wrapped number. 0 therefore means no inviter.
    const std::pair<QString, int> cases[] = {
        {"10002", 10002}, {"10002abc", 10002}, {"abc", 0},         {"", 0},
        {"0", 0},         {" 12", 0},          {"99999999999", 0}, {"１２", 0},
    };
    for (const auto& [code, inviter] : cases) {
        EXPECT_EQ(RVInviteCodeController::inviterFromCode(code), inviter) << qPrintable(code);
    }
}

TEST(PrivacyAlert, EachAgreementLinkOpensItsPageAndOtherTextOpensNothing) {
    // The order matters: the index of each link is also the row passed to
    // RVPrivacyPolicyController::pageUrl below.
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
    // Stands in for the web screen and records each address it is asked to show. The lambda holds
    // a reference to the local list, so it has to be unregistered before the test ends.
    RVScreenRegistry::registerScreen("RVWebViewController", [&](const QString& url) {
        opened << url;
        return new UIViewController();
    });
    RVPrivacyPolicyAlertController alert;
    // False means the alert has dealt with the link itself by opening the page; true leaves the
    // address to the caller and opens nothing, so one entry is recorded after both calls.
    EXPECT_FALSE(alert.shouldInteractWithURL(QUrl("userProtocol")));
    EXPECT_TRUE(alert.shouldInteractWithURL(QUrl("https://elsewhere.example")));
    EXPECT_EQ(opened.size(), 1);
    // value(0) gives an empty string on an empty list, where an index would abort the run after
    // the failed size check.
    EXPECT_EQ(opened.value(0), "http://127.0.0.1:8123/about/userAgreement");
    RVScreenRegistry::unregisterScreen("RVWebViewController");
    RVInterfaceConfig::shared().reset();
}
