// The H5 page addresses and which pages count as the platform's own.
#include "RVInterfaceConfig.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The configuration is one shared object, so addresses kept by one test would reach the next
// without the reset.
class InterfaceConfig : public ::testing::Test {
protected:
    void TearDown() override { RVInterfaceConfig::shared().reset(); }
    testing_support::TempHome home;
};

TEST_F(InterfaceConfig, AnAddressIsBuiltOnceFromTheHostAndKept) {
    auto& config = RVInterfaceConfig::shared();
    config.setHostUrl("http://h5.example.test/");
    EXPECT_EQ(config.hostUrl(), "http://h5.example.test");
    // The first read fixes the address, so the later host change does not touch it. The help
    // address is first read after that change and uses the new host.
    const QString privacy = config.privacyUrl();
    EXPECT_EQ(privacy, "http://h5.example.test/mobile/H5/index.html#/pages/other/privacy");
    config.setHostUrl("http://other.example.test");
    EXPECT_EQ(config.privacyUrl(), privacy);
    EXPECT_EQ(config.helpUrl(),
              "http://other.example.test/mobile/embedded/index.html#/pages/other/help_center");
    config.setRuleUrl("http://rules.example.test/");
    // An address set directly keeps its closing slash, while the host loses it so that paths can
    // be joined on.
    EXPECT_EQ(config.ruleUrl(), "http://rules.example.test/");
}

TEST_F(InterfaceConfig, OnlyTheSameSchemeHostAndPortAreThePlatformsPages) {
    auto& config = RVInterfaceConfig::shared();
    config.setHostUrl("http://127.0.0.1:8080");
    struct Case {
        const char* url;
        bool platform;
    };
    // Scheme, host and port must all match as parsed parts. A text prefix is not enough, as the
    // row starting with the full host text shows, and localhost is not taken as equal to
    // 127.0.0.1. The path may be missing.
    for (const Case& c :
         {Case{"http://127.0.0.1:8080/mobile/H5/index.html#/pages/other/agreement", true},
          Case{"http://127.0.0.1:8080", true}, Case{"https://127.0.0.1:8080/", false},
          Case{"http://127.0.0.1:8081/", false}, Case{"http://localhost:8080/", false},
          Case{"http://127.0.0.1:8080.evil.test/", false},
          Case{"http://evil.test/?u=http://127.0.0.1:8080", false}, Case{"tel:10086", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(config.isPlatformPage(QUrl(c.url)), c.platform);
    }
}
