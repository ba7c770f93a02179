/*
 * Signs in a test user and makes the messages that the bubble tests bind. SetUp chooses the phone,
 * replaces the account, opens that user's database and then stores contacts in it; TearDown ends
 * the session before it closes the database and drops the account. All of this is shared by the
 * process, so a test class with its own TearDown must still call this one.
 */
#pragma once

#include "DeviceProfile.h"
#include "RVAccount.h"
#include "RVAccountSellerItem.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageItem.h"
#include "RVSignedInAccount.h"
#include "TestSupport.h"
#include "UserSession.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace bubbles_test {

constexpr int kMyUid = 10001;
constexpr qint64 kServiceUid = 90001;
constexpr qint64 kOneToOneChat = 5001;
constexpr qint64 kGroupChat = 7001;

using Message = std::shared_ptr<RVMessageItem>;

// A fromId of 0 means the usual sender: 10001 for a message of mine, 90001 for others.
inline Message message(quint64 type, bool mine, const QString& content = {}, qint64 chatId = kOneToOneChat,
                       qint64 fromId = 0) {
    // Counts on through all tests of the process, so no two messages share a guid and a picture
    // cached under one is not found for another.
    static int serial = 0;
    auto m = std::make_shared<RVMessageItem>();
    m->guid = QStringLiteral("guid-%1").arg(++serial);
    m->msgType = type;
    m->isMyMsg = mine;
    m->content = content;
    m->chatId = chatId;
    m->fromId = fromId != 0 ? fromId : (mine ? kMyUid : kServiceUid);
    return m;
}

// A quote segment as the composer writes it.
inline QString quoteSegment(const QString& uid, const QJsonValue& id, const QString& time,
                            const QString& text) {
    QJsonObject quote{{"type", "9"}, {"uid", uid}, {"id", id}, {"time", time}, {"msg", text}};
    // The mark ends the segment, so plain text or a further segment can be appended directly.
    return QString::fromUtf8(QJsonDocument(quote).toJson(QJsonDocument::Compact)) + QStringLiteral(".^|");
}

inline QString mentionSegment(const QString& uid, const QString& name) {
    QJsonObject mention{{"type", "10"}, {"uid", uid}, {"name", name}};
    return QString::fromUtf8(QJsonDocument(mention).toJson(QJsonDocument::Compact)) + QStringLiteral(".^|");
}

// A signed-in user 10001 with an open store, the one-to-one partner and two group members as
// contacts, on a chosen device; the session ends (and the display caches empty) afterwards.
class BubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
        auto seller = std::make_shared<RVAccountSellerItem>();
        seller->serviceUid = QString::number(kServiceUid);
        auto account = std::make_shared<RVAccount>();
        account->uid = kMyUid;
        account->avatarUrl = QString();
        account->sellerInfo = seller;
        RVSignedInAccount::replace(account);
        // The contacts below are written to this database, so it has to be open first.
        RVDatabaseManager::openUserDatabaseForUid(kMyUid);
        addContact(kServiceUid, kOneToOneChat, QStringLiteral("客服小澜"));
        addContact(20001, kGroupChat, QStringLiteral("王小明"));
        addContact(20002, kGroupChat, QStringLiteral("李雷"));
    }

    void TearDown() override {
        UserSession::end();
        RVDatabaseManager::closeUserTableDatabase();
        RVSignedInAccount::replace(nullptr);
        DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
    }

    static void addContact(qint64 contactId, qint64 groupId, const QString& name) {
        RVContactItem contact;
        contact.contactId = contactId;
        contact.groupId = groupId;
        contact.setNickname(name);
        // In a helper a failed ASSERT leaves only the helper; the test is marked as failed but
        // runs on.
        ASSERT_TRUE(RVContactListDBHelper::insertOrReplaceContact(contact));
    }

    // As a member it exists before SetUp opens the database and outlasts TearDown.
    testing_support::TempHome m_home;
};

} // namespace bubbles_test
