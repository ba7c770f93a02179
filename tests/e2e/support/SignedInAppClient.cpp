/*
 * Runs the whole application inside a client process. The test's side packs the user and session
 * into environment variables; run, in the client, reads them back, stores the account in the home,
 * launches the application and polls for readiness, then for commands, until it is told to quit or
 * its time is up. The static helpers reach the application's window through one pointer that is
 * set only while run is at work.
 */
#include "SignedInAppClient.h"

#include "AppDelegate.h"
#include "AppState.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVChatListController.h"
#include "RVDatabaseManager.h"
#include "RVMessageParserManager.h"
#include "RVNetworkNotifications.h"
#include "RVNetworkReachabilityManager.h"
#include "RVPrivacyPolicyAlertController.h"
#include "RVTabBarController.h"
#include "TestSupport.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIWindow.h"
#include "UserDefaults.h"
#include "WQMT_BaseChatController.h"

#include <QVariantMap>

namespace {

const char* const kUidVariable = "LANXU_TEST_CLIENT_UID";
const char* const kSessionVariable = "LANXU_TEST_CLIENT_SESSION";

AppDelegate* running = nullptr;

// Null outside run, and also while the window's root is some other controller, so callers check
// it.
RVTabBarController* tabs() {
    return running ? qobject_cast<RVTabBarController*>(running->window()->rootViewController()) : nullptr;
}

} // namespace

bool SignedInAppClient::signInHome(qint64 uid, const QString& session) {
    RVDatabaseManager::sharedManager().closeCommonDB();
    if (!RVAccountManager::setupAccountInfo(
            QVariantMap{{"guid", uid}, {"session_id", session}, {"user_type", 1}})) {
        // Leaves before the privacy policy is marked as agreed, so that flag is not set here
        // without a stored account.
        return false;
    }
    RVAccountManager::sharedAccountManager().clearAccountInfo();
    RVDatabaseManager::closeUserTableDatabase();
    UserDefaults::standard().setBool(RVPrivacyPolicyAlertController::kAgreeKey, true);
    UserDefaults::standard().synchronize();
    RVDatabaseManager::sharedManager().closeCommonDB();
    return true;
}

ClientProcess::Variables SignedInAppClient::variables(qint64 uid, const QString& session) {
    return {{kUidVariable, QString::number(uid)}, {kSessionVariable, session}};
}

// True means only that this process is a client: it is also the answer when the account could not
// be stored, the launch was refused or the time ran out. The test learns how far the client came
// from the lines it says.
bool SignedInAppClient::run(const std::function<void(const QStringList& words)>& answer, int lifetimeMs) {
    if (!ClientProcess::setUpApplication()) {
        return false;
    }
    if (!signInHome(qEnvironmentVariableIntValue(kUidVariable), qEnvironmentVariable(kSessionVariable))) {
        ClientProcess::say(QStringLiteral("no account"));
        return true;
    }
    AppDelegate delegate;
    running = &delegate;
    if (delegate.didFinishLaunchingWithOptions()) {
        AppState::shared().becomeActive();
        bool ready = false;
        // Serves as the client's main loop: the condition does the work on each pass and answers
        // true only for "quit".
        testing_support::waitFor(
            [&] {
                // A messages stack also proves that tabs() is not null, which the tab selection
                // below relies on.
                if (!ready && RVMessageParserManager::shared().parserState() == "1" && messagesStack()) {
                    ready = true;
                    RVNetworkReachabilityManager::sharedNetManager().setNetworkStatus(2);
                    NotificationCenter::defaultCenter().post(RVNetworkingReachabilityDidChangeNotification,
                                                             2);
                    tabs()->setSelectedIndex(RVTabBarController::kMessagesTabIndex);
                    ClientProcess::say(QStringLiteral("ready"));
                }
                // Until the client is ready, commands are left unread in the pipe, so one sent
                // early is not lost but answered after "ready". A "quit" drops the commands behind
                // it in the same batch.
                for (const QString& command : ready ? ClientProcess::commands() : QStringList()) {
                    if (command == QLatin1String("quit")) {
                        return true;
                    }
                    // "open 42" arrives as the words "open" and "42"; two spaces in a row would
                    // give an empty word between them.
                    answer(command.split(QLatin1Char(' ')));
                }
                return false;
            },
            lifetimeMs);
    }
    // Cleared while the delegate still exists, so the helpers never see a pointer to a destroyed
    // one.
    running = nullptr;
    return true;
}

UINavigationController* SignedInAppClient::messagesStack() {
    return tabs() ? qobject_cast<UINavigationController*>(
                        tabs()->viewControllers().value(RVTabBarController::kMessagesTabIndex))
                  : nullptr;
}

// Each of the two waits has the full patienceMs, so a call can take about twice that.
WQMT_BaseChatController* SignedInAppClient::openChatByRow(qint64 peer, int patienceMs) {
    UINavigationController* stack = messagesStack();
    auto* list = stack ? qobject_cast<RVChatListController*>(stack->viewControllers().value(0)) : nullptr;
    if (!list) {
        return nullptr;
    }
    const auto rowOf = [&] {
        const auto& rows = list->dataList();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->groupId == peer && rows[i]->categoryType == 0) {
                return int(i);
            }
        }
        return -1;
    };
    // A chat that is open but has no messages yet counts as not there, which keeps the wait below
    // going.
    const auto chat = [&]() -> WQMT_BaseChatController* {
        auto* open = qobject_cast<WQMT_BaseChatController*>(stack->topViewController());
        return open && !open->messageArray().isEmpty() ? open : nullptr;
    };
    if (!testing_support::waitFor([&] { return rowOf() >= 0; }, patienceMs)) {
        return nullptr;
    }
    // Looks the row up again, since its index may have changed while the list was filling.
    list->listTableView()->selectFromUser(IndexPath::forRow(rowOf(), 0));
    testing_support::waitFor([&] { return chat() != nullptr; }, patienceMs);
    return chat();
}
