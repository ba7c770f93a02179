// Two clients on two copies of one home (the same account, session and device id), each a process
// of its own against one platform server: the one whose link the other's sign-in replaces is
// signed out as by another device's login, and the other keeps its link and its messages.
#include "AppDelegate.h"
#include "AppState.h"
#include "ClientProcess.h"
#include "LinkHub.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVDatabaseManager.h"
#include "RVKeyChain.h"
#include "RVMessageDBHelper.h"
#include "RVPrivacyPolicyAlertController.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "SignInReport.h"
#include "TestSupport.h"
#include "UIWindow.h"
#include "UserDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace testing_support;

namespace {

constexpr int kUid = 10001;
constexpr qint64 kService = 90001; // the demo seller's customer service
const QString kProbeGuid = QStringLiteral("two-clients-probe");
// A client's start, sign-in and first sync on a busy machine.
constexpr int kClientPatienceMs = 90'000;
// A client of this test ends by itself after this long if nobody ends it.
constexpr int kClientLifetimeMs = 240'000;

const QString kClientCase = QStringLiteral("TwoClientsChild.RunsTheClient");

bool copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) {
                return false;
            }
        } else if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The client of the test below, started as a process of its own (skipped in a normal run): the
// whole application on the given home and server, saying what happens to it.
TEST(TwoClientsChild, RunsTheClient) {
    if (!ClientProcess::setUpApplication()) {
        GTEST_SKIP() << "runs only as a client of a two-client test";
    }
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    AppState::shared().becomeActive();

    SignInReport report(delegate.window());
    bool stored = false;
    waitFor(
        [&] {
            report.turn();
            if (!stored && report.signedIn() && !report.alerted() &&
                RVMessageDBHelper::selectMessageWithGuid(kProbeGuid)) {
                stored = true;
                ClientProcess::say(QStringLiteral("stored"));
            }
            return false;
        },
        kClientLifetimeMs);
}

TEST(TwoClientsOnOneDeviceId, TheClientWhoseLinkIsReplacedIsSignedOutAndTheOtherKeepsItsLink) {
    TempHome home;
    ServerHarness harness;
    RVDatabaseManager::sharedManager().closeCommonDB(); // the accounts of this test's home
    // A home signed in by an earlier run: the account row, the privacy policy agreed, a device id.
    const QString session = harness.issueSession(kUid);
    ASSERT_TRUE(RVAccountManager::setupAccountInfo(
        QVariantMap{{"guid", kUid}, {"session_id", session}, {"user_type", 1}, {"nickname", "林晓"}}));
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    RVDatabaseManager::closeUserTableDatabase();
    UserDefaults::standard().setBool(RVPrivacyPolicyAlertController::kAgreeKey, true);
    UserDefaults::standard().synchronize();
    const QString deviceId = RVKeyChain::gen_uuid();
    RVDatabaseManager::sharedManager().closeCommonDB();
    QTemporaryDir copy;
    ASSERT_TRUE(copyFolder(home.path(), copy.path()));

    ClientProcess first(kClientCase, harness.baseUrl(), home.path(), kClientPatienceMs);
    ASSERT_TRUE(first.said(QStringLiteral("signed-in"))) << first.errors().toStdString();

    // The copy signs in: the first client is told it was signed in elsewhere, once, and stays out.
    ClientProcess second(kClientCase, harness.baseUrl(), copy.path(), kClientPatienceMs);
    ASSERT_TRUE(second.said(QStringLiteral("signed-in"))) << second.errors().toStdString();
    ASSERT_TRUE(first.said(QStringLiteral("alert:") + AppDelegate::kForcedLogoutText))
        << first.errors().toStdString();

    // The second keeps its link: a message pushed now reaches it at once.
    const QJsonObject pushed = harness.post(
        QStringLiteral("push"),
        {{"uid", kUid}, {"from", kService}, {"type", 0}, {"content", "还在吗"}, {"guid", kProbeGuid}});
    ASSERT_FALSE(pushed.value(QStringLiteral("msgid")).isUndefined());
    ASSERT_TRUE(second.said(QStringLiteral("stored"))) << second.errors().toStdString();
    EXPECT_TRUE(harness.server().context().link->isOnline(kUid));

    // One sign-in each, both on the one device id: nobody signed in again to push the other out.
    const QJsonArray logins =
        harness.get(QStringLiteral("requests?cmd=link.login")).value(QStringLiteral("requests")).toArray();
    ASSERT_EQ(logins.size(), 2);
    for (const QJsonValue& login : logins) {
        const QJsonObject record = login.toObject().value(QStringLiteral("params")).toObject();
        EXPECT_EQ(record.value(QStringLiteral("deviceid")).toString(), deviceId);
        EXPECT_TRUE(record.value(QStringLiteral("token_valid")).toBool());
    }
}
