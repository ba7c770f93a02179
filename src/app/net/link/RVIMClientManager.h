#pragma once

#include "IMClientDelegate.h"

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <optional>

class IMClient;
class QObject;
class RVIMClientCallbackDelegate;
class RVPushedTextReceiver;

// The app's one IM connection: logs in with the login record, logs out, follows the app into
// the background, turns connection states and other-device logins into delegate calls and
// notifications, and hands pushed texts to the receiver. It keeps no connection state of its own,
// only which sign-in a logout's outcome belongs to.
class RVIMClientManager : public IMClientDelegate {
public:
    inline static const QString kRemoteNotiTokenKey = QStringLiteral("RVUserDefaultsKeyOfRemoteNotiToken");
    inline static const QString kOutdatedClientText = QStringLiteral("版本过低，请升级后登陆");

    static RVIMClientManager& shared();

    void loginWithUid(int uid, const QString& sessionId);
    void logout();
    void networkChange();

    // The login record: uid, device id, session token, push token and project id.
    [[nodiscard]] static QJsonObject loginRecordWithUid(int uid, const QString& sessionId);

    void setCallbackDelegate(RVIMClientCallbackDelegate* delegate) { m_callbackDelegate = delegate; }
    [[nodiscard]] RVIMClientCallbackDelegate* callbackDelegate() const { return m_callbackDelegate; }
    // Without a receiver pushed texts are dropped.
    void setPushReceiver(RVPushedTextReceiver* receiver) { m_pushReceiver = receiver; }

    void onNetStat(unsigned int state) override;
    void onMessage(const QString& text) override;
    void onOtherLogin(const QString& text) override;

private:
    RVIMClientManager();
    void commonInit();
    void outputLog(const QString& line) const;
    // What a logout clears, kept until the client reports the outcome: a failed logout puts
    // it back, so the account that stays signed in keeps working. Main thread only.
    struct LinkIdentity {
        quint32 uid = 0;
        QString cookie;
        QString userAgent;
        QVariant cachedUserAgent;
    };
    void restoreIdentityAfterFailedLogout();
    // Whether a sign-in was asked after the last logout: that logout's outcome, however late it
    // comes (a busy machine may bring it after the next launch signed in), belongs to a session
    // already over and must not end the new one. Main thread only.
    [[nodiscard]] bool signedInSinceLogout() const;

    std::atomic<RVIMClientCallbackDelegate*> m_callbackDelegate{nullptr};
    std::atomic<RVPushedTextReceiver*> m_pushReceiver{nullptr};
    std::unique_ptr<IMClient> m_imClient;
    std::unique_ptr<QObject> m_observerContext;
    std::optional<LinkIdentity> m_identityBeforeLogout;
    // Main thread only: sign-ins asked so far, and how many there had been at the last logout.
    quint64 m_signIns = 0;
    std::optional<quint64> m_signInsAtLogout;
};
