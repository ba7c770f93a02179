// The carrier page's layout as the one-tap login screen configures it, per kind of phone.
#include "CarrierAuthUIConfig.h"
#include "DeviceProfile.h"
#include "RVAutoLoginController.h"

#include <gtest/gtest.h>

// Builds the carrier page's configuration once per phone profile and checks the two offsets that
// depend on the phone, then the values both phones share.
TEST(OneTapPageConfig, PhonesWithABottomInsetRaiseTheButtonAndTheAgreement) {
    struct Case {
        const char* name;
        DeviceProfile device;
        double buttonCentre;
        double agreementCentre;
    };
    // With the inset both centres are 12 less: -44 against -32, and 66 against 78.
    const Case cases[] = {{"with inset", DeviceProfile::iPhoneX(), -44, 66},
                          {"without inset", DeviceProfile::iPhone8(), -32, 78}};
    const DeviceProfile before = DeviceProfile::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the configuration is built, since that call takes no device argument.
        DeviceProfile::setCurrent(c.device);
        const CarrierAuthUIConfig config = RVAutoLoginController::customAutoLoginUIConfig();
        // EXPECT rather than ASSERT lets a mismatch still reach the restore after the loop.
        EXPECT_EQ(config.logBtnCenterYOffset, c.buttonCentre);
        EXPECT_EQ(config.privacyCenterYOffset, c.agreementCentre);
        EXPECT_EQ(config.logBtnText, "一键登录");
        EXPECT_EQ(config.logBtnImages.size(), 3);
        EXPECT_EQ(config.logBtnHeight, 42);
        EXPECT_EQ(config.sloganBottomAboveLogBtn, 68);
        EXPECT_TRUE(config.navReturnHidden);
        EXPECT_TRUE(config.privacyState);
    }
    DeviceProfile::setCurrent(before);
}
