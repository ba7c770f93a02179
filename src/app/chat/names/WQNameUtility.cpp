#include "WQNameUtility.h"

#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVContactListDBHelper.h"

QString WQNameUtility::selectNameShow(const RVContactItem* user) {
    return user ? user->nickname() : QString();
}

QString WQNameUtility::selectNameShow(const RVChatListItem* user) {
    return user ? user->nickname : QString();
}

QString WQNameUtility::selectCompanyListNameShow(const RVContactItem* user) {
    return selectNameShow(user);
}

QString WQNameUtility::selectNameShowInDiscussWithModel(const RVContactItem* user) {
    return selectNameShow(user);
}

QString WQNameUtility::selectNameShowInPerson(qint64 uid) {
    if (uid <= 0) {
        return {};
    }
    if (const auto account = RVAccountManager::currentAccount(); account && account->uid == uid) {
        return account->nickname;
    }
    // A conversation's contact is stored under the peer's uid as its group id.
    if (const auto seller = RVAccountManager::currentAccountSeller()) {
        if (const auto contact =
                RVContactListDBHelper::selectContactWithGroupId(uid, seller->serviceUid.toLongLong())) {
            return contact->nickname();
        }
    }
    return selectDiscussionName(uid);
}

QString WQNameUtility::selectNameShowInDiscuss(qint64 uid, qint64 disID) {
    if (uid <= 0) {
        return {};
    }
    // A group's member is stored under the group's id; else as in a one-to-one chat; a member
    // the store knows no name for is still named, by the id.
    if (const auto member = RVContactListDBHelper::selectContactWithGroupId(disID, uid);
        member && !member->nickname().isEmpty()) {
        return member->nickname();
    }
    const QString name = selectNameShowInPerson(uid);
    return name.isEmpty() ? QString::number(uid) : name;
}

QString WQNameUtility::selectDiscussionName(qint64 groupId) {
    const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(groupId);
    return row ? row->nickname : QString();
}
