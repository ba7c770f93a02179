// Two clients on two copies of one home (the same account, session and device id), each a process
// of its own against one platform server: the one whose link the other's sign-in replaces is
// signed out as by another device's login, and the other keeps its link and its messages.
#include "AppConfig.h"
#include "AppDelegate.h"
#include "AppState.h"
#include "LinkHub.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "RVAccountManager.h"
#include "RVDatabaseManager.h"
#include "RVKeyChain.h"
#include "RVMessageDBHelper.h"
#include "RVMessageParserManager.h"
#include "RVPrivacyPolicyAlertController.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "UIAlertController.h"
#include "UIWindow.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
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

const char* const kServerVariable = "LANXU_TWO_CLIENTS_SERVER";
const char* const kHomeVariable = "LANXU_TWO_CLIENTS_HOME";

// What a client tells its test, one marked line on its standard output.
void say(const QString& text) {
    std::printf("@@%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

UIAlertController* alertOnTop(UIViewController* from) {
    UIViewController* top = from ? from->presentedViewController() : nullptr;
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return qobject_cast<UIAlertController*>(top);
}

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

// One client process: this program again, running only the client case below.
class ClientProcess {
public:
    ClientProcess(const QUrl& server, const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(kServerVariable, server.toString());
        environment.insert(kHomeVariable, home);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardOutput);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=TwoClientsChild.RunsTheClient")});
    }
    ~ClientProcess() {
        m_process.kill();
        m_process.waitForFinished();
    }
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // Waits until the client has said the line.
    bool said(const QString& line, int timeoutMs = kClientPatienceMs) {
        const QByteArray marked = "@@" + line.toUtf8() + '\n';
        return waitFor(
            [&] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains(marked);
            },
            timeoutMs);
    }
    [[nodiscard]] QString errors() { return QString::fromUtf8(m_process.readAllStandardError()).right(4000); }

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace

// The client of the test below, started as a process of its own (skipped in a normal run): the
// whole application on the given home and server, saying what happens to it.
TEST(TwoClientsChild, RunsTheClient) {
    const QString server = qEnvironmentVariable(kServerVariable);
    if (server.isEmpty()) {
        GTEST_SKIP() << "runs only as a client of a two-client test";
    }
    Paths::setHome(qEnvironmentVariable(kHomeVariable));
    UserDefaults::resetStandard();
    AppConfig::reload();
    AppDelegate::configureServer(QUrl(server));
    RVPrivacyPolicyAlertController::setTerminateHandler([](int) {});
    AppDelegate delegate;
    ASSERT_TRUE(delegate.didFinishLaunchingWithOptions());
    AppState::shared().becomeActive();

    bool signedIn = false;
    bool signedOut = false;
    bool stored = false;
    waitFor(
        [&] {
            if (!signedIn && RVMessageParserManager::shared().parserState() == "1") {
                signedIn = true;
                say(QStringLiteral("signed-in"));
            }
            UIAlertController* alert = alertOnTop(delegate.window()->rootViewController());
            if (!signedOut && alert) {
                signedOut = true;
                say(QStringLiteral("alert:") + alert->title());
            }
            if (!stored && signedIn && !signedOut && RVMessageDBHelper::selectMessageWithGuid(kProbeGuid)) {
                stored = true;
                say(QStringLiteral("stored"));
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

    ClientProcess first(harness.baseUrl(), home.path());
    ASSERT_TRUE(first.said(QStringLiteral("signed-in"))) << first.errors().toStdString();

    // The copy signs in: the first client is told it was signed in elsewhere, once, and stays out.
    ClientProcess second(harness.baseUrl(), copy.path());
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
