#pragma once

#include "ShellFixture.h"

#include "DeviceProfile.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

class QAccessibleInterface;
class QWidget;
class RVGoodsDetailController;
class RVHomePageContainerController;
class RVPrivacyPolicyAlertController;
class RVWebViewController;
class UINavigationController;
class UITableView;

// The whole client used by keyboard alone on a phone profile (the parameter: 0 the notched
// phone "x", 1 the smaller "8"), with what a screen reader is told.
class ShellKeyboard : public ShellFixture, public ::testing::WithParamInterface<int> {
public:
    struct Profile {
        const char* name;
        DeviceProfile device;
    };
    static const Profile kProfiles[2];
    // The name of a case for its profile: "iPhonex", "iPhone8".
    [[nodiscard]] static std::string phoneName(const ::testing::TestParamInfo<int>& info);

protected:
    void SetUp() override;
    void TearDown() override;
    [[nodiscard]] const Profile& profile() const { return kProfiles[GetParam()]; }
    // A screenshot's name for this profile.
    [[nodiscard]] QString shot(const char* what) const;

    // The element with the keyboard's focus, as "Role 'name'".
    [[nodiscard]] static QString focusedLabel();
    // The key pressed on whatever has the focus (else the active window).
    static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Every visible element under the element, depth first, as a screen reader lists them.
    static void flatten(QAccessibleInterface* element, QStringList& labels, int depth = 0);
    // Tab until the focus is on the element so labelled; false when a whole round never meets it.
    static bool tabTo(const QString& label, bool backwards = false, int limit = 200);
    // The labels Tab meets from where the focus is, for one round (until the element the first
    // press reached has the focus again).
    static QStringList walk(int limit = 200);
    // The row of the list whose widget has the focus, or -1.
    [[nodiscard]] static int focusedRow(const UITableView* list);
    // Tab until a row of the list has the focus, then on to the row; false when it never does.
    static bool tabToRow(const UITableView* list, int row, int limit = 200);

    // The consent alert as a new user meets it at start.
    RVPrivacyPolicyAlertController* launchToConsent();
    [[nodiscard]] UINavigationController* homeStack() const;
    [[nodiscard]] RVHomePageContainerController* home() const;
    // Signed in on the 我的 tab in an active window; its stack, or null.
    UINavigationController* launchOnMineTab();
    // Signed in on 我的 with 设置 opened by Tab and Return on its row; the stack, or null where a
    // step failed.
    UINavigationController* openSettingsByKeyboard();
    // Signed in, the user agreement's web page opened from 我的 by Tab and Return on 设置, 隐私政策
    // and its row, loaded and settled; null where a step failed.
    RVWebViewController* openAgreementPageByKeyboard();
    // The id of the page's element that has the focus, as the page's own script reads it; empty
    // for none (the page's body) or no answer in time.
    static QString focusedInPage(RVWebViewController* page);
    // Signed in on the home tab once its categories have come; false when they never do.
    bool launchOnHome();
    // Signed in on the home tab, Tab to the first goods row and Return on it; the row, or null
    // when no detail opened.
    QWidget* openGoodsDetailFromARow();
    // Signed in, the detail of goods 301 opened by its route and shown; null when it never is.
    RVGoodsDetailController* openGoodsDetailByRoute();

private:
    DeviceProfile m_before;
};
