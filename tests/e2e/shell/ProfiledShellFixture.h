#pragma once

#include "AppDelegate.h"
#include "DeviceProfile.h"
#include "DeviceProfilePrinter.h"
#include "ShellFixture.h"
#include "UIAccessibilityAudit.h"
#include "UIWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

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
    // The control a screen reader finds by its role and name, or null.
    [[nodiscard]] QWidget* control(QAccessible::Role role, const QString& name) const {
        QAccessibleInterface* element = UIAccessibilityAudit::find(window(), role, name);
        return element ? qobject_cast<QWidget*>(element->object()) : nullptr;
    }
    // A person's click on the view's centre through the window, and what it starts.
    void tap(QWidget* view) {
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                          view->mapTo(window(), view->rect().center()));
        settle(0.5);
    }
    // Signed in, in the chat with the peer and its 更多 panel open by a tap; null where a step failed.
    WQMT_BaseChatController* openMorePanelInChatWith(qint64 peer) {
        launchOnMessagesTab(0.6);
        WQMT_BaseChatController* chat = openChatWith(peer);
        if (!chat) {
            return nullptr;
        }
        QApplication::setActiveWindow(window());
        QWidget* more = control(QAccessible::CheckBox, QStringLiteral("更多"));
        if (!more) {
            return nullptr;
        }
        tap(more);
        return chat;
    }
};

// The phone as case names carry it: INSTANTIATE_TEST_SUITE_P(..., ::testing::Values(
// DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()), profileCaseName).
inline std::string profileCaseName(const ::testing::TestParamInfo<DeviceProfile>& info) {
    return info.param.screenHeight == 812 ? "iPhoneX" : "iPhone8";
}
