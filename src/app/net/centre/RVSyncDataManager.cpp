/*
 * Fetches the customer groups, then the changed contacts page by page, and commits the contacts
 * together with the sync time at the end. Control runs from beginSyncContactData to
 * handleBranchReply, then loops through page request, worker and addContactPage until a short page
 * leads to finishContactSync. Two counters guard the asynchronous steps: m_run outdates the
 * replies of an ended sync, m_contactPhase the pages still being read when a contact phase is
 * dropped. Chat-list names are refreshed at once or, while messages are still syncing, through a
 * per-user flag picked up later.
 */
#include "RVSyncDataManager.h"

#include "RVChatListDBHelper.h"
#include "RVContactListBranchItem.h"
#include "RVContactListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageParserManager.h"
#include "RVNetwork.h"
#include "RVNetworkIdentity.h"
#include "RVSyncTimeDBHelper.h"
#include "RVSyncTimeItem.h"

#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

namespace {

const QString kBranchInterface = QStringLiteral("customer.getSellerCustomerGroupList");
const QString kCustomerListInterface = QStringLiteral("customer.getCustomerSellerList");
const QString kFriendListInterface = QStringLiteral("account.getUserFriendList");

// Data that is no map or holds no list gives an empty list, which a contact page takes as the last
// one.
QVariantList listOf(const QVariant& data) {
    return data.toMap().value(QStringLiteral("list")).toList();
}

} // namespace

RVSyncDataManager& RVSyncDataManager::shared() {
    static RVSyncDataManager* manager = new RVSyncDataManager();
    return *manager;
}

// Registration as a session service lets userSessionDidEnd stop a running sync; the watch applies
// held-back names each time the parser reports state "1".
RVSyncDataManager::RVSyncDataManager() {
    UserSession::addService(this);
    QObject::connect(&RVMessageParserManager::shared(), &RVMessageParserManager::parserStateChanged,
                     &m_parserWatch, [this](const QString& state) {
                         if (state == QLatin1String("1")) {
                             applyNamesHeldBack();
                         }
                     });
}

void RVSyncDataManager::applyNamesHeldBack() {
    const int uid = RVNetworkIdentity::current().uid;
    const QString key = freshContactInfoKey(uid);
    if (uid <= 0 || !UserDefaults::standard().boolForKey(key)) {
        return;
    }
    // The rows that the offline sync made before the contacts came stand for the customer
    // service: once it has ended, they are named for their partners.
    if (!RVChatListDBHelper::updateChatlistInfos(RVContactListDBHelper::selectContactList())) {
        // The flag stays set after a failed update, so the next state "1" tries again.
        return;
    }
    UserDefaults::standard().setBool(key, false);
    UserDefaults::standard().synchronize();
    NotificationCenter::defaultCenter().post(RVContactOfUserInfoDidChangedNoti);
}

QString RVSyncDataManager::freshContactInfoKey(int uid) {
    return QStringLiteral("%1_%2")
        .arg(QStringLiteral("RVUserDefaultsKeyOfSyncDoneWithFreshContactInfo"))
        .arg(uid);
}

void RVSyncDataManager::beginSyncContactData() {
    reqForContactBranchData();
}

void RVSyncDataManager::reqForContactBranchData() {
    // A newer branch list supersedes one still on its way.
    if (auto running = m_branchReq.lock()) {
        running->stop();
    }
    const QVariantMap paramer{{QStringLiteral("rowCount"), QStringLiteral("500")},
                              {QStringLiteral("current"), QStringLiteral("1")}};
    // The callback keeps the run it was sent under; once clearSyncContactData has raised m_run, a
    // late reply no longer matches and is dropped.
    m_branchReq = RVNetwork::reqWithMethod(
        kBranchInterface, paramer, true,
        [this, run = m_run](bool status, int code, const QString&, const QVariant& data) {
            if (isCurrentRun(run)) {
                handleBranchReply(status, code, data);
            }
        });
}

// A failed branch list ends the sync before contacts are asked for, and only here does the
// delegate hear false.
void RVSyncDataManager::handleBranchReply(bool status, int code, const QVariant& data) {
    if (!status || code != 0) {
        logWarning(QStringLiteral("contact sync: branch list failed, code %1").arg(code));
        tellBranchDelegate(false);
        return;
    }
    std::vector<std::shared_ptr<RVContactListBranchItem>> branches;
    for (const QVariant& entry : listOf(data)) {
        if (auto branch = RVContactListBranchItem::fromJson(entry)) {
            branches.push_back(std::move(branch));
        }
    }
    // The user's selection survives the refresh wherever its branch still exists.
    bool marked = false;
    // The old rows hold the selection, so they are read before insertContactBranchs writes the new
    // ones. If branches 3 and 7 arrive and 7 was selected, 7 is marked again; if only 9 was, the
    // first of the new list is marked instead.
    for (const auto& stored : RVContactListDBHelper::selectContactBranchs()) {
        if (!stored->isSelected) {
            continue;
        }
        for (const auto& branch : branches) {
            if (branch->branchId == stored->branchId) {
                branch->isSelected = true;
                marked = true;
                break;
            }
        }
    }
    if (!marked && !branches.empty()) {
        branches.front()->isSelected = true;
    }
    RVContactListDBHelper::insertContactBranchs(branches);
    reqForContactListDataWithIsCustomer(false);
}

// A contact phase already going is dropped and begun again from page 0, not joined, so pages of
// two phases do not mix in m_syncContactList.
void RVSyncDataManager::reqForContactListDataWithIsCustomer(bool isCustomer) {
    if (m_isSyncContacts) {
        resetContactPhase();
    }
    m_isSyncContacts = true;
    reqForSyncTimeContactListDataWithIsCustomer(isCustomer);
}

void RVSyncDataManager::reqForSyncTimeContactListDataWithIsCustomer(bool isCustomer) {
    QVariantMap paramer{{QStringLiteral("rowCount"), QString::number(kContactPageSize)},
                        {QStringLiteral("current"), QString::number(m_pageCount)}};
    const quint64 type = isCustomer ? kUserFriendListType : kSellerCustomerListType;
    if (!isCustomer) {
        paramer.insert(QStringLiteral("seller_id"), RVNetworkIdentity::current().sellerId);
    }
    // The stored time moves on only after the last page, so the pages of one sync all ask with the
    // same time, or with "0" when none is stored.
    const auto stored = RVSyncTimeDBHelper::selectWithMethod(type);
    m_requestedTime = stored && !stored->time.isEmpty() ? stored->time : QStringLiteral("0");
    paramer.insert(QStringLiteral("time"), m_requestedTime);
    m_contactReq = RVNetwork::reqWithMethod(
        isCustomer ? kFriendListInterface : kCustomerListInterface, paramer, true,
        [this, isCustomer, run = m_run](bool status, int code, const QString&, const QVariant& data) {
            if (isCurrentRun(run)) {
                handleContactPage(isCustomer, status, code, data);
            }
        });
}

void RVSyncDataManager::handleContactPage(bool isCustomer, bool status, int code, const QVariant& data) {
    // One failed page discards the pages gathered before it. Nothing of them was stored and the
    // time has not moved, so the next sync asks for them again.
    if (!status || code != 0) {
        logWarning(QStringLiteral("contact sync: page %1 failed, code %2").arg(m_pageCount).arg(code));
        clearSyncContactData();
        tellBranchDelegate(true);
        return;
    }
    const QVariant time = data.toMap().value(QStringLiteral("time"));
    const QVariantList list = listOf(data);
    // Reading a contact makes its pinyin keys, and the first pinyin builds ICU's transliteration
    // rules (a large share of a launch): a worker reads the page, so a sync answered while the
    // client starts does not hold its first frame.
    dispatch::globalAsync([this, isCustomer, time, list, run = m_run, phase = m_contactPhase] {
        auto contacts = std::make_shared<ContactList>();
        for (const QVariant& entry : list) {
            if (auto contact = RVContactItem::fromJson(entry)) {
                contacts->push_back(std::move(contact));
            }
        }
        // The raw entry count decides, not the contacts that could be read: 50 entries with 2
        // unreadable still mean another page. 120 changes come as 50, 50 and 20; exactly 100 need
        // a third, empty page to end the sync.
        const bool lastPage = list.size() < kContactPageSize;
        dispatch::mainAsync([this, isCustomer, time, contacts, lastPage, run, phase] {
            // The sync may have ended or restarted while the worker was reading, so both counters
            // are checked before the gathered list is touched.
            if (isCurrentRun(run) && phase == m_contactPhase) {
                addContactPage(isCustomer, std::move(*contacts), lastPage, time);
            }
        });
    });
}

void RVSyncDataManager::addContactPage(bool isCustomer, ContactList contacts, bool lastPage,
                                       const QVariant& time) {
    m_syncContactList.insert(m_syncContactList.end(), std::make_move_iterator(contacts.begin()),
                             std::make_move_iterator(contacts.end()));
    if (!lastPage) {
        ++m_pageCount;
        // Tying the delay to m_timerOwner lets resetContactPhase cancel it, which keeps a dropped
        // phase from asking for its next page.
        dispatch::mainAfter(
            kPageGapSeconds, [this, isCustomer] { reqForSyncTimeContactListDataWithIsCustomer(isCustomer); },
            &m_timerOwner);
        return;
    }
    // A reply without a time keeps the one asked with, so the next sync asks again from there.
    const QString replyTime = time.isValid() && !time.isNull() ? time.toString() : QString();
    finishContactSync(isCustomer, replyTime.isEmpty() ? m_requestedTime : replyTime);
}

void RVSyncDataManager::finishContactSync(bool isCustomer, const QString& time) {
    ContactList deleted;
    ContactList kept;
    for (const auto& contact : m_syncContactList) {
        (contact->isDelete ? deleted : kept).push_back(contact);
    }
    const quint64 type = isCustomer ? kUserFriendListType : kSellerCustomerListType;
    // The commit comes before the flag is set, because applyNamesHeldBack reads the contacts back
    // from the store.
    if (!storeContacts(deleted, kept, type, time)) {
        // As a failed page: the time stays, so the next sync asks again for the same changes.
        logWarning(QStringLiteral("contact sync: the contacts could not be stored"));
        clearSyncContactData();
        tellBranchDelegate(true);
        return;
    }
    if (RVMessageParserManager::shared().state() == RVMessageParserManager::State::Syncing) {
        // The offline sync is still writing chat rows: those it writes from now on take the
        // names from the contacts, and those it wrote before take them once it has ended.
        UserDefaults::standard().setBool(freshContactInfoKey(RVNetworkIdentity::current().uid), true);
        UserDefaults::standard().synchronize();
    } else {
        RVChatListDBHelper::updateChatlistInfos(kept);
    }
    // Cleared before the delegate and observers are told, so that a sync they start in answer is
    // not wiped by this clean-up.
    clearSyncContactData();
    tellBranchDelegate(true);
    NotificationCenter::defaultCenter().post(RVContactOfUserSyncDoneNoti);
}

bool RVSyncDataManager::storeContacts(const ContactList& deleted, const ContactList& kept, quint64 type,
                                      const QString& time) {
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>&) {
        if (!deleted.empty() && (!RVContactListDBHelper::deleteContactListWithList(deleted) ||
                                 !RVChatListDBHelper::deleteChatListItems(deleted))) {
            return false;
        }
        std::vector<size_t> skipped;
        // One skipped contact fails the whole transaction: if the time moved on regardless, the
        // next sync would ask from the later time and miss that contact.
        return RVContactListDBHelper::insertContactList(kept, &skipped) && skipped.empty() &&
               RVSyncTimeDBHelper::insertOrReplaceAccount(*RVSyncTimeItem::factoryWithType(type, time));
    });
}

void RVSyncDataManager::clearSyncContactData() {
    // Raised first, so that a reply already queued for the main thread finds its run outdated.
    ++m_run;
    if (auto branch = m_branchReq.lock()) {
        branch->stop();
    }
    m_branchReq.reset();
    resetContactPhase();
    m_isSyncContacts = false;
}

void RVSyncDataManager::resetContactPhase() {
    // A page handed to the worker cannot be called back, so the raised phase keeps it out. m_run
    // is left alone, which keeps a branch reply on its way valid.
    ++m_contactPhase;
    m_pageCount = 0;
    if (auto running = m_contactReq.lock()) {
        running->stop();
    }
    m_contactReq.reset();
    m_syncContactList.clear();
    dispatch::cancelAll(&m_timerOwner);
}

void RVSyncDataManager::tellBranchDelegate(bool success) {
    if (m_branchDelegate) {
        m_branchDelegate->syncBranchCallbackSuccess(success);
    }
}
