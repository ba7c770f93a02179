// The dialogs the tab bar brings: version update, privacy consent and invite code; bad replies.
#include "ProfiledShellFixture.h"

#include "AppDelegate.h"
#include "AppState.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "RVAccountDBHelper.h"
#include "RVAccountManager.h"
#include "RVAccountNotifications.h"
#include "RVContactListDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVGradientButton.h"
#include "RVInviteCodeController.h"
#include "RVMessageDBHelper.h"
#include "RVNavigationController.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "RVVersionUpdateController.h"
#include "ScreenChecks.h"
#include "UIKeyboardNavigation.h"
#include "UILinkTextView.h"
#include "UIWindow.h"
#include "UrlOpener.h"
#include "UserDefaults.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

using namespace testing_support;

namespace {

// The consent is presented inside a navigation controller, so it has to be unwrapped first. With
// nothing presented, or another dialog in front, one of the casts gives null and so does the
// helper, which lets callers pass presented() unchecked.
RVPrivacyPolicyAlertController* consentIn(UIViewController* presented) {
    auto* navigation = qobject_cast<RVNavigationController*>(presented);
    return navigation ? qobject_cast<RVPrivacyPolicyAlertController*>(navigation->topViewController())
                      : nullptr;
}

// Makes the tab bar come on screen again: a full-screen page shown over it and closed.
void showAndClosePageOver(UIViewController* tabBar) {
    // Both transitions run without animation, so the helper drains the event queue after each and
    // leaves the virtual clock alone.
    auto* page = new UIViewController();
    tabBar->presentViewController(page, false);
    processEvents();
    page->dismissViewController(false);
    processEvents();
}

// The harness takes a "raw" reply as text, so the envelope is serialised here. That lets a test
// send bodies whose fields have the wrong type or are absent.
QString raw(const QJsonObject& envelope) {
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

} // namespace

class ShellScreens : public ShellFixture {};

TEST_F(ShellScreens, VersionAnswersShowTheRightDialog) {
    // renewal is the is_renewal string the server answers with. "0" and the unknown "9" show
    // nothing, "1" is an offer that can be closed, "2" and "3" are forced. A forced dialog has no
    // close button and stays up after the update button is tapped.
    struct Case {
        const char* renewal;
        bool dialog;
        bool forced;
    };
    for (const Case& c : {Case{"0", false, false}, Case{"1", true, false}, Case{"2", true, true},
                          Case{"3", true, true}, Case{"9", false, false}}) {
        SCOPED_TRACE(c.renewal);
        // Declared inside the loop, so each case launches under its own time scope and ends its
        // client before the next begins.
        VirtualTimeScope time;
        storeSignedInAccount();
        // Without the agreement the privacy consent would be presented at launch, and presented()
        // would not be the version dialog.
        agreeToPrivacyPolicy();
        harness.post("version", {{"is_renewal", c.renewal},
                                 {"version", "2.0.1"},
                                 {"content", "修复了一些问题"},
                                 {"url", "https://apps.example/lanxu"}});
        launch();
        // For "0" and "9" this runs the full three seconds and returns false, which is the
        // expected result there. That is why the outcome is compared with c.dialog and not
        // asserted true.
        const bool settled = advanceUntil([&] { return presented() != nullptr; }, 3);
        auto* dialog = qobject_cast<RVVersionUpdateController*>(presented());
        EXPECT_EQ(settled, c.dialog);
        EXPECT_EQ(dialog != nullptr, c.dialog);
        if (dialog) {
            EXPECT_EQ(dialog->titleLabel()->text(), "是否升级到2.0.1版本？");
            EXPECT_EQ(dialog->contentView()->toPlainText(), "修复了一些问题");
            EXPECT_EQ(dialog->closeButton() == nullptr, c.forced);
            saveScreenshot(delegate->window(), QStringLiteral("shell-version-%1").arg(c.renewal));
            QTest::mouseClick(dialog->updateButton(), Qt::LeftButton);
            processEvents();
            EXPECT_EQ(UrlOpener::shared().openedURLs(), QList<QUrl>{QUrl("https://apps.example/lanxu")});
            // Tapping update opens the address in both kinds, but only the optional dialog goes
            // away with it.
            EXPECT_EQ(presented() != nullptr, c.forced);
            // Coming back: the check runs again and one dialog shows (the forced one never went).
            const int checks = int(requests("public.getNewVersion").size());
            AppState::shared().resignActive();
            AppState::shared().becomeActive();
            // Waiting for the count to pass the one taken before the return proves that coming
            // back asked the server again. The half second after it leaves time for the answer to
            // be handled, since a request is counted before its dialog can show.
            EXPECT_TRUE(advanceUntil([&] { return requests("public.getNewVersion").size() > checks; }, 3));
            advanceFor(0.5);
            ASSERT_NE(qobject_cast<RVVersionUpdateController*>(presented()), nullptr);
            // A forced dialog is still up when the second answer arrives. A second one stacked on
            // it would appear as its presented controller.
            EXPECT_EQ(presented()->presentedViewController(), nullptr);
        }
        Clock::advance(15); // the launch lived through the crash-loop guard's window
        endProcess();
        // Signs the account out, so the next case starts from the account it stores itself.
        RVAccountManager::exitAccount();
        // The next case compares the whole list of opened addresses with a single entry, so one
        // left over from this case would make it fail.
        UrlOpener::shared().reset();
    }
}

TEST_F(ShellScreens, AnOptionalDialogClosesAndAnEmptyVersionHasAPlainTitle) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    // With an empty version the title falls back to a plain sentence instead of the question with
    // the number in it. The reply is still a valid offer, as is_renewal is "1".
    harness.post("version", {{"is_renewal", "1"}, {"version", ""}, {"content", ""}, {"url", ""}});
    launch();
    ASSERT_TRUE(advanceUntil([&] { return presented() != nullptr; }));
    auto* dialog = qobject_cast<RVVersionUpdateController*>(presented());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), "有新版本");
    // Tapped where a person sees it: the dialog lays its button out after it is presented.
    QWidget* close = dialog->closeButton();
    ASSERT_TRUE(advanceUntil([&] { return close->isVisible() && !close->visibleRegion().isEmpty(); }));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(advanceUntil([&] { return presented() == nullptr; }));
}

TEST_F(ShellScreens, ConsentComesOnEveryAppearanceUntilAgreedThenTheInviteScreen) {
    VirtualTimeScope time;
    // The server's user and the stored account are given the same type, 2, the type for which this
    // test expects the invite screen after the consent.
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    launch();
    ASSERT_NE(tabBar(), nullptr);
    RVPrivacyPolicyAlertController* consent = consentIn(presented());
    ASSERT_NE(consent, nullptr);
    EXPECT_EQ(consent->card()->width(), 300);
    EXPECT_GE(consent->textView()->height(), 190);
    saveScreenshot(delegate->window(), "shell-consent");

    // Refusing ends the application and stores nothing.
    int endedWith = -1;
    // The handler receives the status in place of the process ending, which lets the test go on
    // after the refusal.
    RVPrivacyPolicyAlertController::setTerminateHandler([&](int status) { endedWith = status; });
    QTest::mouseClick(consent->refuseButton(), Qt::LeftButton);
    EXPECT_EQ(endedWith, 0);
    EXPECT_FALSE(UserDefaults::standard().boolForKey(RVPrivacyPolicyAlertController::kAgreeKey));

    // Closed some other way, it comes again with the next appearance of the tab bar.
    presented()->dismissViewController(false);
    processEvents();
    showAndClosePageOver(tabBar());
    consent = consentIn(presented());
    ASSERT_NE(consent, nullptr);

    QTest::mouseClick(consent->agreeButton(), Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(UserDefaults::standard().boolForKey(RVPrivacyPolicyAlertController::kAgreeKey));
    // The invite screen may follow the agreement at once or wait for the next appearance of the
    // tab bar. Both are accepted, and the page is shown over it only when nothing has come yet.
    if (!presented()) {
        showAndClosePageOver(tabBar());
    }
    auto* invite = qobject_cast<RVInviteCodeController*>(presented());
    ASSERT_NE(invite, nullptr);
    saveScreenshot(delegate->window(), "shell-invite");

    // A code the server refuses keeps the screen with the typed code.
    EXPECT_FALSE(invite->commitBtn()->isEnabled());
    QTest::keyClicks(invite->inputTextField(), "99999");
    EXPECT_TRUE(invite->commitBtn()->isEnabled());
    QTest::mouseClick(invite->commitBtn(), Qt::LeftButton);
    // The request being recorded does not mean its reply has been handled. The half second that
    // follows gives a wrong dismissal time to happen before the screen is checked.
    ASSERT_TRUE(advanceUntil([&] { return requests("tamrino.Member.user.setUserInvitee").size() == 1; }));
    advanceFor(0.5);
    EXPECT_EQ(presented(), invite);
    EXPECT_EQ(invite->inputTextField()->text(), "99999");

    // Emptying the field must disable the button again, so its state follows the text in both
    // directions and not just the first key.
    invite->inputTextField()->clear();
    EXPECT_FALSE(invite->commitBtn()->isEnabled());
    QTest::keyClicks(invite->inputTextField(), "10002");
    QTest::mouseClick(invite->commitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return presented() == nullptr; }));
    // The inviter has to reach both the account in memory and its database row.
    EXPECT_EQ(RVAccountManager::currentAccount()->inviteUid, 10002);
    EXPECT_EQ(RVAccountDBHelper::selectLoginAccount()->inviteUid, 10002);
    showAndClosePageOver(tabBar());
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(ShellScreens, AnAcceptedCodeWithoutANumericInviterDoesNotBringTheScreenBack) {
    VirtualTimeScope time;
    agreeToPrivacyPolicy();
    storeSignedInAccount(kUid, 2);
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    launch();
    auto* invite = qobject_cast<RVInviteCodeController*>(presented());
    ASSERT_NE(invite, nullptr);
    // The envelope is a success, code "0", but its data is empty. The code is therefore accepted
    // without the reply naming an inviter, and "ABC" cannot be read as a number either.
    harness.post("fail", {{"cmd", "tamrino.Member.user.setUserInvitee"},
                          {"raw", raw({{"code", "0"}, {"msg", "ok"}, {"data", QJsonObject()}})}});
    QTest::keyClicks(invite->inputTextField(), "ABC");
    QTest::mouseClick(invite->commitBtn(), Qt::LeftButton);
    ASSERT_TRUE(advanceUntil([&] { return presented() == nullptr; }));
    // inviteUid is still 0 here, the same as before the code was given. What keeps the screen away
    // on the next appearance therefore cannot be that field alone.
    EXPECT_EQ(RVAccountManager::currentAccount()->inviteUid, 0);
    showAndClosePageOver(tabBar());
    EXPECT_EQ(presented(), nullptr);
}

TEST_F(ShellScreens, BrokenUserInfoAndVersionRepliesChangeNothingAndShowNothing) {
    // All report success with code "0", so the fault is in the data: not an object, a numeric
    // nickname, a textual guid, another account's guid, or a seller_info that is not an object.
    // The third and fourth carry a well-formed nickname, so applying a reply in part would show up
    // in the nickname check below.
    const QJsonObject brokenUserInfos[] = {
        {{"code", "0"}, {"msg", ""}, {"data", "not an object"}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"nickname", 5}}}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"guid", "ten"}, {"nickname", "换了"}}}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"guid", 10002}, {"nickname", "别人"}}}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"guid", kUid}, {"seller_info", "x"}}}},
    };
    // The offers use a number where a string is expected, for is_renewal and then for version. The
    // last two have an array as data and no data at all.
    const QJsonObject brokenVersions[] = {
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"is_renewal", 1}}}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonObject{{"is_renewal", "1"}, {"version", 2}}}},
        {{"code", "0"}, {"msg", ""}, {"data", QJsonArray{"1"}}},
        {{"code", "0"}, {"msg", ""}},
    };
    for (size_t i = 0; i < std::size(brokenUserInfos); ++i) {
        SCOPED_TRACE(i);
        VirtualTimeScope time;
        agreeToPrivacyPolicy();
        storeSignedInAccount();
        harness.post("fail",
                     {{"cmd", RVAccountManager::kUserInfoInterface}, {"raw", raw(brokenUserInfos[i])}});
        // There are five user replies and four version replies, so the index wraps: the last pass,
        // i = 4, uses brokenVersions[0] again.
        harness.post("fail", {{"cmd", "public.getNewVersion"},
                              {"raw", raw(brokenVersions[i % std::size(brokenVersions)])}});
        launch();
        // The recorded requests add up over the passes, so the pass with index i needs at least i
        // + 1 of them. With i = 2, for example, it waits for the third.
        ASSERT_TRUE(
            advanceUntil([&] { return requests(RVAccountManager::kUserInfoInterface).size() > int(i); }));
        // Absence can only be checked after the replies have had time to arrive and be handled.
        advanceFor(1);
        EXPECT_EQ(presented(), nullptr);
        EXPECT_EQ(RVAccountManager::currentAccount()->nickname, "林晓");
        EXPECT_EQ(RVAccountManager::currentAccount()->uid, kUid);
        // A reply that is rejected must not leave the customer service welcome in the message
        // store either.
        EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(RVCustomerServiceWelcome::kWelcomeGuid), nullptr);
        Clock::advance(15); // the launch lived through the crash-loop guard's window
        endProcess();
        RVAccountManager::exitAccount();
    }
}

// The update offer through the window on each phone.
class ShellUpdateOffer : public ProfiledShellFixture {
protected:
    // This only sets the server's next answer. The dialog comes when the client asks, so a test
    // calls it before launch or makes the application active again afterwards.
    void offerAnUpdate() {
        harness.post("version", {{"is_renewal", "1"},
                                 {"version", "2.0.1"},
                                 {"content", "修复了一些问题"},
                                 {"url", "https://apps.example/lanxu"}});
    }
    // The element with the keyboard's focus, as "Role 'name'".
    static QString focused() {
        return UIAccessibilityAudit::label(
            UIKeyboardNavigation::accessibleOf(UIKeyboardNavigation::shared().current()));
    }
    // Until something holds the focus, focusWidget() is null and the key goes to the active window
    // instead. A window must therefore be active before the first press.
    static void press(Qt::Key key) {
        QTest::keyClick(
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(), key);
        processEvents();
    }
};

INSTANTIATE_TEST_SUITE_P(Phones, ShellUpdateOffer,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

// An offer answered while the invite-code screen is in front of the tab bar is not lost: it shows
// once the code has been given and the screen has gone.
TEST_P(ShellUpdateOffer, AnOfferWaitsForTheInviteCodeScreen) {
    VirtualTimeScope time;
    harness.post("user", {{"uid", kUid}, {"user_type", 2}});
    storeSignedInAccount(kUid, 2);
    agreeToPrivacyPolicy();
    offerAnUpdate();
    launch();
    ASSERT_TRUE(advanceUntil([&] { return qobject_cast<RVInviteCodeController*>(presented()) != nullptr; }));
    auto* invite = qobject_cast<RVInviteCodeController*>(presented());
    ASSERT_TRUE(advanceUntil([&] { return !requests("public.getNewVersion").isEmpty(); }));
    // Gives the answer time to come in while the invite screen is in front, so the next check
    // shows that the offer did not replace or cover it.
    advanceFor(1);
    EXPECT_EQ(presented(), invite);
    // Counted after the first answer has settled, so that any later request shows as a difference
    // at the end.
    const qsizetype asked = requests("public.getNewVersion").size();
    saveScreenshot(window(), QStringLiteral("shell-offer-behind-invite-%1").arg(device()));

    QTest::keyClicks(invite->inputTextField(), "10002");
    tap(invite->commitBtn());
    ASSERT_TRUE(advanceUntil([&] {
        return qobject_cast<RVVersionUpdateController*>(presented()) != nullptr;
    })) << "the offer was lost";
    auto* dialog = qobject_cast<RVVersionUpdateController*>(presented());
    EXPECT_EQ(dialog->titleLabel()->text(), "是否升级到2.0.1版本？");
    EXPECT_EQ(requests("public.getNewVersion").size(), asked)
        << "shown from the answer kept, not asked again";
    saveScreenshot(window(), QStringLiteral("shell-offer-after-invite-%1").arg(device()));
}

// The offer is a dialog to the keyboard and a screen reader: its first button takes the focus
// with the ring as it shows, and closing it gives the focus back to the control that had it.
TEST_P(ShellUpdateOffer, TheDialogTakesTheFocusAndGivesItBack) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    // The first check passes without an offer, so the focus can be put on a tab before the dialog
    // exists.
    ASSERT_TRUE(advanceUntil([&] { return !requests("public.getNewVersion").isEmpty(); }));
    advanceFor(1);
    QApplication::setActiveWindow(window());
    // The limit of 80 presses makes an unreachable tab fail at the assertion below instead of
    // looping for good. The prefix has no closing quote, so a name that continues after these
    // characters also matches.
    for (int i = 0; i < 80 && !focused().startsWith("PageTab '我的"); ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_TRUE(focused().startsWith("PageTab '我的")) << focused().toStdString();
    const QString had = focused();

    offerAnUpdate();
    // Created after the tabbing and before the dialog, so its visits begin with the focus changes
    // the dialog causes.
    ScreenReaderFocus reader;
    // Leaving and returning makes the client ask for the version again, and this time the offer is
    // the answer.
    AppState::shared().resignActive();
    AppState::shared().becomeActive();
    ASSERT_TRUE(
        advanceUntil([&] { return qobject_cast<RVVersionUpdateController*>(presented()) != nullptr; }));
    auto* dialog = qobject_cast<RVVersionUpdateController*>(presented());
    advanceFor(0.5);
    const QAccessibleInterface* element = QAccessible::queryAccessibleInterface(dialog->view());
    EXPECT_EQ(element->role(), QAccessible::Dialog);
    EXPECT_EQ(element->text(QAccessible::Name), "是否升级到2.0.1版本？");
    EXPECT_EQ(QApplication::focusWidget(), dialog->updateButton()) << focused().toStdString();
    // Exactly one visit is expected: the focus goes straight to the update button without stopping
    // on another element first.
    EXPECT_EQ(reader.visits(), QStringList{"Button '升级'"}) << reader.visits().join(", ").toStdString();
    const QWidget* ring = UIKeyboardNavigation::shared().focusRing();
    ASSERT_NE(ring, nullptr);
    // The button's rectangle is mapped to window coordinates before the comparison, because its
    // own position is relative to its parent.
    EXPECT_TRUE(ring->geometry().contains(
        QRect(dialog->updateButton()->mapTo(window(), QPoint(0, 0)), dialog->updateButton()->size())));
    EXPECT_EQ(UIAccessibilityAudit::problems(window()).size(), 0)
        << qPrintable(UIAccessibilityAudit::report(window()));
    saveScreenshot(window(), QStringLiteral("shell-offer-focused-%1").arg(device()));

    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "Button '关闭'");
    press(Qt::Key_Return);
    ASSERT_TRUE(advanceUntil([&] { return presented() == nullptr; }));
    // The full label saved before the offer is compared, so landing on a different tab would fail.
    EXPECT_EQ(focused(), had);
    saveScreenshot(window(), QStringLiteral("shell-offer-closed-%1").arg(device()));
}

// The window on each phone.
class ShellWindowTitle : public ProfiledShellFixture {};

INSTANTIATE_TEST_SUITE_P(Phones, ShellWindowTitle,
                         ::testing::Values(DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()),
                         profileCaseName);

// Two clients on one desktop are told apart by their windows' titles: each names the account
// signed in, and only the app once nobody is.
TEST_P(ShellWindowTitle, NamesTheSignedInAccount) {
    VirtualTimeScope time;
    storeSignedInAccount();
    agreeToPrivacyPolicy();
    launch();
    // The kick below needs a connected client, so the link has to be up first.
    ASSERT_TRUE(waitForSignedInLink());
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("林晓 (10001) - 澜序通"));

    harness.post("kick", {{"uid", kUid}});
    // The root changing from the tab bar to a navigation controller marks the sign-out. It is
    // tested for null first because the wait may look while there is none.
    ASSERT_TRUE(advanceUntil([&] { return root() && root()->inherits("RVNavigationController"); }));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("澜序通"));

    // Storing an account and posting the notification stands in for the login screen. The nickname
    // is the same as before and only the uid differs, so the last title proves that the number
    // follows the account.
    storeSignedInAccount(10002);
    NotificationCenter::defaultCenter().post(RVUserDidLoginSuccessNotification);
    ASSERT_TRUE(advanceUntil([&] { return tabBar() != nullptr; }));
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("林晓 (10002) - 澜序通"));
}
