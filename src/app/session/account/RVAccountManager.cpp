#include "RVAccountManager.h"

#include "Clock.h"
#include "CrashReporter.h"
#include "JsonReader.h"
#include "Log.h"
#include "RVAccountDBHelper.h"
#include "RVCustomerServiceWelcome.h"
#include "RVDatabaseManager.h"
#include "RVUdpNetwork.h"
#include "UserSession.h"

#include <QJsonDocument>

#include <climits>

namespace {

// A user record of the server: an object whose "guid" reads as a whole number and whose
// "seller_info", when present, is an object.
std::shared_ptr<RVAccount> accountFromUserData(const QVariant& data) {
    const auto object = JsonReader::objectFrom(data);
    if (!object) {
        return nullptr;
    }
    qint64 uid = 0;
    if (!JsonReader::toInt64(object->value(QStringLiteral("guid")), uid) || uid <= 0 || uid > INT_MAX) {
        return nullptr;
    }
    const QJsonValue seller = object->value(QStringLiteral("seller_info"));
    if (!seller.isUndefined() && !seller.isNull() && !seller.isObject()) {
        return nullptr;
    }
    return RVAccount::fromJson(*object);
}

// The data as logged: the session id never reaches the log.
QString describe(const QVariant& data) {
    const auto object = JsonReader::objectFrom(data);
    if (!object) {
        return data.typeId() == QMetaType::QString ? QStringLiteral("<not a JSON object>") : QString();
    }
    QJsonObject shown = *object;
    if (shown.contains(QStringLiteral("session_id"))) {
        shown.insert(QStringLiteral("session_id"), QStringLiteral("***"));
    }
    return QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
}

} // namespace

RVAccountManager& RVAccountManager::sharedAccountManager() {
    static RVAccountManager instance;
    return instance;
}

// The account lives in RVSignedInAccount, where the layers below this one read it too.
std::shared_ptr<const RVAccount> RVAccountManager::account() const {
    return RVSignedInAccount::current();
}

void RVAccountManager::setAccount(std::shared_ptr<const RVAccount> account) {
    RVSignedInAccount::replace(std::move(account));
}

void RVAccountManager::clearAccountInfo() {
    setAccount(nullptr);
}

std::shared_ptr<const RVAccount> RVAccountManager::currentAccount() {
    return sharedAccountManager().account();
}

std::shared_ptr<const RVAccountSellerItem> RVAccountManager::currentAccountSeller() {
    const auto account = currentAccount();
    return account ? account->sellerInfo : nullptr;
}

int RVAccountManager::currentUid() {
    const auto account = currentAccount();
    return account ? account->uid : 0;
}

void RVAccountManager::makeCurrent(const std::shared_ptr<const RVAccount>& account) {
    sharedAccountManager().setAccount(account);
    RVDatabaseManager::openUserDatabaseForUid(account->uid);
}

bool RVAccountManager::configLoginAccount() {
    const auto stored = RVAccountDBHelper::selectLoginAccount();
    // A row without a uid would give a tab bar that can neither log in nor request.
    if (!stored || stored->uid <= 0) {
        return false;
    }
    if (const int current = currentUid(); current != 0 && current != stored->uid) {
        exitAccount();
    }
    makeCurrent(stored);
    return true;
}

bool RVAccountManager::setupAccountInfo(const QVariant& data) {
    const auto account = accountFromUserData(data);
    if (!account || account->sessionId.isEmpty()) {
        Log::log(LogFlagError, QStringLiteral("登录成功解析用户信息错误！=%1").arg(describe(data)), true);
        return false;
    }
    if (currentAccount()) {
        exitAccount(); // the session of the account signed in until now ends first
    }
    account->isLogin = 1;
    account->loginTime = Clock::nowMs() / 1000;
    RVAccountDBHelper::insertOrReplaceAccount(*account);
    makeCurrent(account);
    CrashReporter::setUserIdentifier(QString::number(account->uid));
    return true;
}

void RVAccountManager::exitAccount() {
    if (const auto account = currentAccount(); account && account->uid != 0) {
        RVAccount signedOut = *account;
        signedOut.isLogin = 0;
        RVAccountDBHelper::insertOrReplaceAccount(signedOut);
    }
    // Every service ends its runs and writes what it still holds of this user while the user's
    // store is open; nothing of it may reach the next user's.
    UserSession::end();
    RVDatabaseManager::closeUserTableDatabase();
    sharedAccountManager().clearAccountInfo();
}

void RVAccountManager::reqCurrentUserInfoComplicationBlock(std::function<void(bool)> block) {
    const int uid = currentUid();
    if (uid <= 0) {
        if (block) {
            block(false);
        }
        return;
    }
    RVUdpNetwork::shared().reqWithInterface(
        kUserInfoInterface, {}, [uid, block](unsigned int status, int, const QString&, const QVariant& data) {
            if (status != 0) {
                if (block) {
                    block(false);
                }
                return;
            }
            applyUserInfo(uid, data, block);
        });
}

bool RVAccountManager::updateCurrentAccount(const std::function<void(RVAccount&)>& change) {
    const auto current = currentAccount();
    if (!current) {
        return false;
    }
    auto changed = std::make_shared<RVAccount>(*current);
    change(*changed);
    if (!RVSignedInAccount::replaceIf(current, changed)) {
        return false;
    }
    RVAccountDBHelper::updateAccountInfo(*changed);
    return true;
}

void RVAccountManager::applyUserInfo(int requestedUid, const QVariant& data,
                                     const std::function<void(bool)>& block) {
    const auto current = currentAccount();
    const auto refreshed = accountFromUserData(data);
    if (!current || current->uid != requestedUid || !refreshed || refreshed->uid != requestedUid) {
        logWarning(QStringLiteral("user info ignored: not the signed-in account's"));
        if (block) {
            block(false);
        }
        return;
    }
    refreshed->sessionId = current->sessionId;
    // Kept so that a later close writes the row with its real login time.
    refreshed->isLogin = current->isLogin;
    refreshed->loginTime = current->loginTime;
    RVAccountDBHelper::updateAccountInfo(*refreshed);
    sharedAccountManager().setAccount(refreshed);
    if (refreshed->sellerInfo && !refreshed->sellerInfo->serviceUid.isNull()) {
        RVCustomerServiceWelcome::setupWithSeller(*refreshed->sellerInfo);
    }
    if (block) {
        block(true);
    }
}
