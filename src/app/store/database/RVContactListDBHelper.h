#pragma once

#include "RVContactItem.h"
#include "RVContactListBranchItem.h"

#include <memory>
#include <vector>

using RVBranchList = std::vector<std::shared_ptr<RVContactListBranchItem>>;
using RVContactRows = std::vector<std::shared_ptr<RVContactItem>>;

// Every read and write of "ContactBranchTable" and "ContactListTable".
class RVContactListDBHelper {
public:
    // Branches.
    static bool insertBranch(const RVContactListBranchItem& branch);
    // Replaces the whole branch table in one transaction. A branch whose id repeats an earlier
    // one of the list is skipped (its index reported in skipped); the rest are stored.
    static bool insertContactBranchs(const RVBranchList& branches, std::vector<size_t>* skipped = nullptr);
    // Clears every selection, then sets the branch's own flag on its row.
    static bool updateBranchSelected(const RVContactListBranchItem& branch);
    // Highest sort first.
    [[nodiscard]] static RVBranchList selectContactBranchs();
    [[nodiscard]] static std::shared_ptr<RVContactListBranchItem> selectBranchWithBranchId(int branchId);
    static bool deleteContactBranchs();
    static bool deleteBranchWithBranchId(int branchId);

    // Contacts.
    static bool insertOrReplaceContact(const RVContactItem& contact);
    // Insert-or-replace of every contact in one transaction; a contact that cannot be stored
    // is skipped (its index reported in skipped) and the rest committed.
    static bool insertContactList(const RVContactRows& contacts, std::vector<size_t>* skipped = nullptr);
    [[nodiscard]] static RVContactRows selectContactList();
    [[nodiscard]] static std::shared_ptr<RVContactItem> selectContactWithGroupId(qint64 groupId,
                                                                                 qint64 contactId);
    // The partner of a one-to-one conversation: the contact stored with the seller's customer
    // service for it, else the contact whose uid is the conversation's id (the platform names a
    // conversation with a user or a customer after that party); null when neither is stored.
    [[nodiscard]] static std::shared_ptr<RVContactItem> selectConversationPartner(qint64 groupId,
                                                                                  qint64 serviceUid);
    // Contacts whose nickname, full pinyin or initials contain the text (case-insensitive).
    [[nodiscard]] static RVContactRows searchContacts(const QString& text);
    static bool deleteContactList();
    // Removes each contact from every conversation; the first failure rolls back the batch.
    static bool deleteContactListWithList(const RVContactRows& contacts);
};
