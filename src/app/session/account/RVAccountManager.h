#pragma once

#include "RVAccount.h"
#include "RVAccountSellerItem.h"
#include "RVSignedInAccount.h"

#include <QVariant>

#include <functional>
#include <memory>

// Holds the signed-in account for the whole process and is the one place that marks an account
// signed in or out in the account table. Main thread, except the readers, which any thread may
// call. The account is a value: every change makes a new one that replaces the old whole, so a
// reader's copy never changes under it.
class RVAccountManager {
public:
    static RVAccountManager& sharedAccountManager();

    [[nodiscard]] static std::shared_ptr<const RVAccount> currentAccount();
    [[nodiscard]] static std::shared_ptr<const RVAccountSellerItem> currentAccountSeller();
    // The uid of the current account, 0 when nobody is signed in.
    [[nodiscard]] static int currentUid();

    // Restores the account row marked signed in; answers whether there is one.
    static bool configLoginAccount();
    // Stores the login reply's user data as the signed-in account. False, with nothing stored,
    // when the data has no positive uid or no session id: the caller must not report a login.
    static bool setupAccountInfo(const QVariant& data);
    // Marks the account signed out, ends the user session (UserSession::end(): the message parser
    // and every other signed-in service end), closes the per-user database and forgets the
    // account. Harmless when nobody is signed in. A sign-in while another account is current runs it first.
    static void exitAccount();
    // Refreshes the account from "tamrino.Member.user.getUserInfo"; block (may be empty) gets
    // whether the account was refreshed. A reply for another uid, or one that arrives after
    // the account changed, changes nothing.
    static void reqCurrentUserInfoComplicationBlock(std::function<void(bool)> block);
    // Applies change to a copy of the signed-in account, stores the copy's row and makes it the
    // current account. False, with nothing changed, when nobody is signed in or the account was
    // replaced meanwhile.
    static bool updateCurrentAccount(const std::function<void(RVAccount&)>& change);

    inline static const QString kUserInfoInterface = QStringLiteral("tamrino.Member.user.getUserInfo");

    [[nodiscard]] std::shared_ptr<const RVAccount> account() const;
    void setAccount(std::shared_ptr<const RVAccount> account);
    void clearAccountInfo();

private:
    RVAccountManager() = default;
    static void makeCurrent(const std::shared_ptr<const RVAccount>& account);
    static void applyUserInfo(int requestedUid, const QVariant& data, const std::function<void(bool)>& block);
};
