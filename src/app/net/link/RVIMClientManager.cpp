/*
 * Joins the one IM client to the rest of the app. Sign-ins and logouts set the identity used for
 * link requests and then drive the client, whose reports come back through the on... methods and
 * leave as delegate calls and notifications. Most states wait for the first-frame gate, so they
 * are handled later than they arrive. For that reason a logout keeps a snapshot of the identity
 * and the number of sign-ins so far: its outcome can then be undone or ignored, depending on what
 * happened in between.
 */
#include "RVIMClientManager.h"

#include "AppState.h"
#include "ConfigApi.h"
#include "Dispatch.h"
#include "IMClient.h"
#include "NotificationCenter.h"
#include "RVAppTypeCodes.h"
#include "RVIMClientCallbackDelegate.h"
#include "RVKeyChain.h"
#include "RVLoginHelper.h"
#include "RVNetworkNotifications.h"
#include "RVPushedTextReceiver.h"
#include "RVUdpConfig.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <utility>

RVIMClientManager& RVIMClientManager::shared() {
    // The instance is not deleted, so the callbacks that capture it stay valid up to process exit.
    // Wiring happens inside the static's initializer: other threads wait for it to finish, and
    // commonInit must not call shared() itself.
    static RVIMClientManager* instance = [] {
        auto* manager = new RVIMClientManager();
        manager->commonInit();
        return manager;
    }();
    return *instance;
}

RVIMClientManager::RVIMClientManager() = default;

void RVIMClientManager::commonInit() {
    m_imClient = std::make_unique<IMClient>();
    m_imClient->setDelegate(this);
    IMClient::setLogSink([this](const QString& line) { outputLog(line); });
    m_observerContext = std::make_unique<QObject>();
    // The first call to shared() may come from another thread, so the context object is moved to
    // the application's thread. Without an application object it stays where it was made.
    if (auto* app = QCoreApplication::instance()) {
        m_observerContext->moveToThread(app->thread());
    }
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(AppState::DidEnterBackgroundNotification, m_observerContext.get(),
                       [this](const Notification&) { m_imClient->enterBackground(); });
    center.addObserver(AppState::WillEnterForegroundNotification, m_observerContext.get(),
                       [this](const Notification&) { m_imClient->enterForeground(); });
    // Termination is handled like going to the background; no logout is sent.
    center.addObserver(AppState::WillTerminateNotification, m_observerContext.get(),
                       [this](const Notification&) { m_imClient->enterBackground(); });
}

// Two different tokens go in: the outer one is the session, the one inside push is for remote
// notifications. Empty values are left out rather than sent as empty text.
QJsonObject RVIMClientManager::loginRecordWithUid(int uid, const QString& sessionId) {
    QJsonObject record{{QStringLiteral("uid"), uid}, {QStringLiteral("deviceid"), RVKeyChain::gen_uuid()}};
    if (!sessionId.isEmpty()) {
        record.insert(QStringLiteral("token"), sessionId);
    }
    QJsonObject push{{QStringLiteral("type"), QStringLiteral("apns")}};
    const QString pushToken = UserDefaults::standard().stringForKey(kRemoteNotiTokenKey);
    if (!pushToken.isEmpty()) {
        push.insert(QStringLiteral("token"), pushToken);
    }
    record.insert(QStringLiteral("push"), push);
    const QString projectId = RVAppTypeCodes::forAppType(RVUdpConfig::currentApp()).projectId;
    if (!projectId.isEmpty()) {
        record.insert(QStringLiteral("projectid"), projectId);
    }
    return record;
}

void RVIMClientManager::loginWithUid(int uid, const QString& sessionId) {
    // Counted before anything else, so the outcome of an earlier logout that is still waiting at
    // the gate is seen as outdated.
    ++m_signIns;
    // What a logout cleared before this sign-in is no longer anyone's to put back.
    m_identityBeforeLogout.reset();
    RVUdpConfig::setupIdentity(unsigned(uid), QStringLiteral("session_id=%1").arg(sessionId),
                               RVLoginHelper::resetReqUseragentWithUid(uid, sessionId));
    // The record holds the session token: it goes to the link and nowhere else (never logged).
    m_imClient->login(
        QString::fromUtf8(QJsonDocument(loginRecordWithUid(uid, sessionId)).toJson(QJsonDocument::Indented)));
}

void RVIMClientManager::logout() {
    // The count and the snapshot must both be taken before the identity and the user-agent cache
    // are cleared below, or a failed logout would have only blanks to put back.
    m_signInsAtLogout = m_signIns;
    const ConfigApi::Values link = ConfigApi::values();
    m_identityBeforeLogout =
        LinkIdentity{link.uid, link.cookie, link.userAgent,
                     UserDefaults::standard().objectForKey(RVLoginHelper::kUserAgentCacheKey)};
    m_imClient->logout();
    RVUdpConfig::setupIdentity(0, QString());
    RVLoginHelper::clearUseragentCache();
}

void RVIMClientManager::restoreIdentityAfterFailedLogout() {
    if (!m_identityBeforeLogout) {
        return;
    }
    // Taking the snapshot out empties it, so a second failure report restores nothing.
    const LinkIdentity identity = *std::exchange(m_identityBeforeLogout, std::nullopt);
    RVUdpConfig::setupIdentity(identity.uid, identity.cookie, identity.userAgent);
    // An invalid value means no cached user agent was read at logout, so none is written.
    if (identity.cachedUserAgent.isValid()) {
        UserDefaults::standard().setObject(RVLoginHelper::kUserAgentCacheKey, identity.cachedUserAgent);
        UserDefaults::standard().synchronize();
    }
}

// After one sign-in a logout records 1; the next sign-in makes the count 2, and the difference
// marks the logout's outcome as late. Before any logout nothing is recorded and the answer is
// false.
bool RVIMClientManager::signedInSinceLogout() const {
    return m_signInsAtLogout && *m_signInsAtLogout != m_signIns;
}

void RVIMClientManager::networkChange() {
    m_imClient->networkChange();
}

void RVIMClientManager::outputLog(const QString& line) const {
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // delegate meanwhile.
    if (auto* delegate = m_callbackDelegate.load()) {
        delegate->imClientDidOutputLog(line);
    }
}

// States without a case of their own, such as 4 and 5, are logged and otherwise ignored.
void RVIMClientManager::onNetStat(unsigned int state) {
    outputLog(QStringLiteral("😃😃😃😃😃😃😃😃😃😃😃😃登录回调=%1").arg(state));
    auto& center = NotificationCenter::defaultCenter();
    // Through the first-frame gate like the request replies, so both keep their order.
    switch (state) {
    case 0:
        // The delegate is loaded when the gated block runs, not when the state arrives, and it
        // hears of the login before the notification's observers do.
        dispatch::afterFirstFrame([this, &center] {
            if (auto* delegate = m_callbackDelegate.load()) {
                delegate->imClientDidOk();
            }
            center.post(RVUserDidUDPLoginSuccessNotification);
            center.post(RVIMClientNetworkEnableNotification);
        });
        break;
    case 1:
        // The time-out skips the gate and reaches the delegate on the calling thread.
        if (auto* delegate = m_callbackDelegate.load()) {
            delegate->imClientDidTimeout();
        }
        break;
    case 2:
        // The text tells observers that the session expired; without it the same notification
        // means a login on another device.
        dispatch::afterFirstFrame(
            [&center] { center.post(RVUserDidExistForReqErrorNotification, RVSignInExpiredText); });
        break;
    case 3:
        dispatch::afterFirstFrame([this, &center] {
            // Checked inside the block, so a sign-in made while it waited at the gate counts as
            // well.
            if (signedInSinceLogout()) {
                outputLog(QStringLiteral("a logout's answer came after the next sign-in; it ends nothing"));
                return;
            }
            // The logout went through, so a later failure report must not bring the old identity
            // back.
            m_identityBeforeLogout.reset();
            if (auto* delegate = m_callbackDelegate.load()) {
                delegate->imClientDidLoginOut();
            }
            center.post(RVUserDidUDPExistSuccessNotification);
        });
        break;
    case 6:
        dispatch::afterFirstFrame(
            [&center] { center.post(RVUserDidExistForReqErrorNotification, kOutdatedClientText); });
        break;
    case 7:
        dispatch::afterFirstFrame([this, &center] {
            // The new sign-in has already dropped the snapshot; returning here also keeps the
            // failure notification from reaching the new session.
            if (signedInSinceLogout()) {
                outputLog(
                    QStringLiteral("a logout's failure came after the next sign-in; it changes nothing"));
                return;
            }
            // Restored before the post, so observers already find the old identity in place.
            restoreIdentityAfterFailedLogout();
            center.post(RVUserDidUDPExistFailNotification);
        });
        break;
    default:
        break;
    }
}

void RVIMClientManager::onMessage(const QString& text) {
    if (auto* receiver = m_pushReceiver.load()) {
        receiver->receivedOnlineMessage(text);
    }
}

// Posts without an object, which is how observers recognise a login on another device; the text
// passed in is not forwarded.
void RVIMClientManager::onOtherLogin(const QString& text) {
    Q_UNUSED(text);
    dispatch::afterFirstFrame(
        [] { NotificationCenter::defaultCenter().post(RVUserDidExistForReqErrorNotification); });
}
