#pragma once

#include "RVBaseRequest.h"
#include "RVContactItem.h"
#include "UserSession.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// Posted with no object when a contact sync has stored its contacts.
inline const QString RVContactOfUserSyncDoneNoti = QStringLiteral("RVContactOfUserSyncDoneNoti");
// Posted when a contact's name or picture changed.
inline const QString RVContactOfUserInfoDidChangedNoti = QStringLiteral("RVContactOfUserInfoDidChangedNoti");

// Hears how a contact sync went: false only when the branch request failed.
class RVSyncDataBranchCallbackDelegate {
public:
    virtual ~RVSyncDataBranchCallbackDelegate() = default;
    virtual void syncBranchCallbackSuccess(bool success) { (void)success; }
};

// Brings the signed-in seller's customer groups (branches) and the contacts changed since the
// last sync from the HTTP API into the per-user store: the branch list first, then contact
// pages of 50, 0.5 s apart, gathered in memory and stored after the last page, together with the
// sync time in one transaction (a time is never kept for contacts that were not stored). Main
// thread only; each page's contacts are read on a worker (their pinyin is slow to make).
class RVSyncDataManager : public UserSessionService {
public:
    using ContactList = std::vector<std::shared_ptr<RVContactItem>>;

    static constexpr int kContactPageSize = 50;
    static constexpr double kPageGapSeconds = 0.5;
    // Sync-time row types.
    static constexpr quint64 kSellerCustomerListType = 1;
    static constexpr quint64 kUserFriendListType = 2;

    static RVSyncDataManager& shared();

    void beginSyncContactData();
    void reqForContactBranchData();
    // true asks for the user's friend list, false for the seller's customer list.
    void reqForContactListDataWithIsCustomer(bool isCustomer);
    void reqForSyncTimeContactListDataWithIsCustomer(bool isCustomer);
    // Ends the sync: stops the branch and page requests in flight, and whatever answer of theirs
    // is still on its way does nothing (a logout runs this before the next user signs in).
    void clearSyncContactData();
    void userSessionDidEnd() override { clearSyncContactData(); }

    [[nodiscard]] bool isSyncContacts() const { return m_isSyncContacts; }
    [[nodiscard]] int pageCount() const { return m_pageCount; }
    [[nodiscard]] RVSyncDataBranchCallbackDelegate* branchDelegate() const { return m_branchDelegate; }
    void setBranchDelegate(RVSyncDataBranchCallbackDelegate* delegate) { m_branchDelegate = delegate; }
    [[nodiscard]] RVBaseRequest::Ptr contactReq() const { return m_contactReq.lock(); }
    [[nodiscard]] const ContactList& syncContactList() const { return m_syncContactList; }

    // The per-user default set instead of refreshing chat-list names while messages sync; read
    // when the sync has ended, to name the rows it made before the contacts were stored.
    [[nodiscard]] static QString freshContactInfoKey(int uid);

private:
    RVSyncDataManager();
    void handleBranchReply(bool status, int code, const QVariant& data);
    // Reads the page's contacts on a worker, then adds them on the main thread.
    void handleContactPage(bool isCustomer, bool status, int code, const QVariant& data);
    void addContactPage(bool isCustomer, ContactList contacts, bool lastPage, const QVariant& time);
    void finishContactSync(bool isCustomer, const QString& time);
    // Deletes, stores and moves the sync time on in one transaction; false when nothing changed.
    bool storeContacts(const ContactList& deleted, const ContactList& kept, quint64 type,
                       const QString& time);
    void tellBranchDelegate(bool success);
    // Once messages are live: names the chat rows from the stored contacts when a contact sync
    // held the names back while messages synced, and clears the user's flag.
    void applyNamesHeldBack();
    // Drops the running page request, the pending next page and the gathered contacts.
    void resetContactPhase();
    // Whether a reply belongs to the run now going: a reset leaves earlier runs' replies unheard.
    [[nodiscard]] bool isCurrentRun(quint64 run) const { return run == m_run; }

    bool m_isSyncContacts = false;
    int m_pageCount = 0;
    RVSyncDataBranchCallbackDelegate* m_branchDelegate = nullptr;
    std::weak_ptr<RVBaseRequest> m_contactReq;
    std::weak_ptr<RVBaseRequest> m_branchReq;
    // Counts resets; every request carries the count it was sent under.
    quint64 m_run = 0;
    // Counts contact phases dropped: a page still being read for one of them is not added.
    quint64 m_contactPhase = 0;
    ContactList m_syncContactList;
    QString m_requestedTime;
    QObject m_timerOwner;  // owns the delayed next-page request
    QObject m_parserWatch; // hears the message parser's state
};
