/*
 * Holds the account record together with the column names used to query it. fromJson() fills a
 * record from the server, binding() carries it to and from its table row, and Columns offers the
 * same column names to code that builds conditions. A new stored field therefore needs a member,
 * an entry in binding() and a handle in Columns, and also a read in fromJson() if the server sends
 * it.
 */
#pragma once

#include "RVAccountSellerItem.h"
#include "orm/Binding.h"

#include <QString>
#include <QVariant>

#include <memory>

// The signed-in user's account, one row per uid in "AccountTable" of the common database.
struct RVAccount {
    // Stays 0 as well when the server's guid is missing or does not fit an int.
    int uid = 0; // > 0 means signed in
    int inviteUid = 0;
    QString sessionId;
    quint64 accountType = 0;
    QString nickname;
    QString phone;
    QString avatarUrl;
    // Null when the account has no seller. Copies of the account share this one object; being
    // const, it cannot be changed through one copy under the others. To change the seller, assign
    // a new object.
    std::shared_ptr<const RVAccountSellerItem> sellerInfo;
    int spreadState = 0;
    quint64 accountStatus = 0;
    quint64 collectionType = 0;
    QString collectionAccount;
    QString realName;
    QString registerTime;
    // The members from here to spreadPeopelEffective are texts, so convert them before comparing:
    // as text, "9" sorts after "10". Null means the server gave no readable value.
    QString amount;
    QString totalAmount;
    QString amountArrive;
    QString amountNotArrive;
    QString amountNotSettle;
    QString amountNotGive;
    QString amountWithdraw;
    QString totalOrder;
    QString totalOrderPerson;
    QString totalShare;
    QString totalBrowse;
    QString lastOpenTime;
    QString lastShareTime;
    QString spreadPeopelTotal;
    QString spreadPeopelEffective;
    // fromJson() leaves this and isLogin at 0 while binding() stores both, so set them before
    // writing a mapped account, or the row gets zeros.
    qint64 loginTime = 0; // local
    int isLogin = 0;      // local: 1 while this account is the signed-in one

    // Maps the server's user info (a map, JSON text or bytes); null when it is not an object.
    [[nodiscard]] static std::shared_ptr<RVAccount> fromJson(const QVariant& input);
    static const orm::Binding<RVAccount>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        // Each name repeats, as plain text, the one given in binding(). The compiler cannot tell
        // when they differ, so rename both together and keep spellings such as spreadPeopelTotal
        // alike.
        static inline const orm::Column uid{QStringLiteral("uid")};
        static inline const orm::Column inviteUid{QStringLiteral("inviteUid")};
        static inline const orm::Column sessionId{QStringLiteral("sessionId")};
        static inline const orm::Column nickname{QStringLiteral("nickname")};
        static inline const orm::Column phone{QStringLiteral("phone")};
        static inline const orm::Column avatarUrl{QStringLiteral("avatarUrl")};
        static inline const orm::Column accountType{QStringLiteral("accountType")};
        static inline const orm::Column sellerInfo{QStringLiteral("sellerInfo")};
        static inline const orm::Column spreadState{QStringLiteral("spreadState")};
        static inline const orm::Column accountStatus{QStringLiteral("accountStatus")};
        static inline const orm::Column collectionType{QStringLiteral("collectionType")};
        static inline const orm::Column collectionAccount{QStringLiteral("collectionAccount")};
        static inline const orm::Column realName{QStringLiteral("realName")};
        static inline const orm::Column registerTime{QStringLiteral("registerTime")};
        static inline const orm::Column amount{QStringLiteral("amount")};
        static inline const orm::Column totalAmount{QStringLiteral("totalAmount")};
        static inline const orm::Column amountArrive{QStringLiteral("amountArrive")};
        static inline const orm::Column amountNotArrive{QStringLiteral("amountNotArrive")};
        static inline const orm::Column amountNotSettle{QStringLiteral("amountNotSettle")};
        static inline const orm::Column amountNotGive{QStringLiteral("amountNotGive")};
        static inline const orm::Column amountWithdraw{QStringLiteral("amountWithdraw")};
        static inline const orm::Column totalOrder{QStringLiteral("totalOrder")};
        static inline const orm::Column totalOrderPerson{QStringLiteral("totalOrderPerson")};
        static inline const orm::Column totalShare{QStringLiteral("totalShare")};
        static inline const orm::Column totalBrowse{QStringLiteral("totalBrowse")};
        static inline const orm::Column lastOpenTime{QStringLiteral("lastOpenTime")};
        static inline const orm::Column lastShareTime{QStringLiteral("lastShareTime")};
        static inline const orm::Column spreadPeopelTotal{QStringLiteral("spreadPeopelTotal")};
        static inline const orm::Column spreadPeopelEffective{QStringLiteral("spreadPeopelEffective")};
        static inline const orm::Column loginTime{QStringLiteral("loginTime")};
        static inline const orm::Column isLogin{QStringLiteral("isLogin")};
    };
};
