#pragma once

#include "AppDelegate.h"
#include "DeviceProfile.h"
#include "ShellFixture.h"
#include "UIWindow.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The whole client on each phone: the profile is set before the application starts and put back
// to the iPhone X once the case has ended, so the next case starts as usual.
class ProfiledShellFixture : public ShellFixture, public ::testing::WithParamInterface<DeviceProfile> {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(GetParam());
        ShellFixture::SetUp();
    }
    void TearDown() override {
        ShellFixture::TearDown();
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }
    // The phone as screenshot names carry it.
    [[nodiscard]] QString device() const { return GetParam().screenHeight == 812 ? "x" : "8"; }
    [[nodiscard]] QWidget* window() const { return delegate->window(); }
};

// The phone as case names carry it: INSTANTIATE_TEST_SUITE_P(..., ::testing::Values(
// DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()), profileCaseName).
inline std::string profileCaseName(const ::testing::TestParamInfo<DeviceProfile>& info) {
    return info.param.screenHeight == 812 ? "iPhoneX" : "iPhone8";
}

// Failures show the phone, not the profile's bytes.
inline void PrintTo(const DeviceProfile& profile, std::ostream* out) {
    *out << (profile.screenHeight == 812 ? "iPhoneX" : "iPhone8");
}
