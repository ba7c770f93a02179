/*
 * Stores and looks up the contact branches and contacts of the signed-in user. A single statement
 * asks RVDatabaseManager for a fresh table on each call, so it follows whichever user's store is
 * open at that moment. The batches run on the connection of their own transaction. Searches and
 * the choice of a conversation's partner are built from the plain selects and add no state here.
 */
#include "RVContactListDBHelper.h"

#include "RVBatchInsert.h"
#include "RVDatabaseManager.h"

#include <set>

namespace {

using B = RVContactListBranchItem::Columns;
using K = RVContactItem::Columns;
using Connection = std::shared_ptr<orm::Database>;

orm::Table<RVContactListBranchItem> branches() {
    return RVDatabaseManager::userTableOfContactBranch();
}
orm::Table<RVContactItem> contacts() {
    return RVDatabaseManager::userTableOfContactList();
}

} // namespace

bool RVContactListDBHelper::insertBranch(const RVContactListBranchItem& branch) {
    const auto table = branches();
    // The rows with this id go first, on the same table handle, so an older copy leaves even where
    // the table's own key would not have replaced it.
    table.remove(B::branchId == branch.branchId);
    return table.insertOrReplace(branch);
}

bool RVContactListDBHelper::insertContactBranchs(const RVBranchList& list, std::vector<size_t>* skipped) {
    // The table is handed over as a function of the connection, which lets the batch build it on
    // the connection that carries its transaction.
    return RVInsertSkippingBadRows(list, skipped, &RVDatabaseManager::contactBranchTable,
                                   RVBatchWrite::ClearThenInsert);
}

bool RVContactListDBHelper::updateBranchSelected(const RVContactListBranchItem& branch) {
    const auto table = branches();
    // The empty condition matches every row, so this must come first: run second, it would wipe
    // the flag just set. A branch passed with isSelected false leaves nothing selected.
    table.set({{B::isSelected, false}}, {});
    return table.set({{B::isSelected, branch.isSelected}}, B::branchId == branch.branchId);
}

RVBranchList RVContactListDBHelper::selectContactBranchs() {
    return branches().select({}, {B::sort.desc()});
}

std::shared_ptr<RVContactListBranchItem> RVContactListDBHelper::selectBranchWithBranchId(int branchId) {
    return branches().selectOne(B::branchId == branchId);
}

bool RVContactListDBHelper::deleteContactBranchs() {
    return branches().remove();
}

bool RVContactListDBHelper::deleteBranchWithBranchId(int branchId) {
    return branches().remove(B::branchId == branchId);
}

bool RVContactListDBHelper::insertOrReplaceContact(const RVContactItem& contact) {
    return contacts().insertOrReplace(contact);
}

bool RVContactListDBHelper::insertContactList(const RVContactRows& list, std::vector<size_t>* skipped) {
    // Unlike the branch batch, nothing is cleared: contacts stored earlier and absent from the
    // list stay.
    return RVInsertSkippingBadRows(list, skipped, &RVDatabaseManager::contactListTable,
                                   RVBatchWrite::InsertOrReplace);
}

RVContactRows RVContactListDBHelper::selectContactList() {
    return contacts().select();
}

std::shared_ptr<RVContactItem> RVContactListDBHelper::selectContactWithGroupId(qint64 groupId,
                                                                               qint64 contactId) {
    const auto found = contacts().select(K::groupId == groupId && K::contactId == contactId);
    // Several rows may match; the last one read is taken, and no sort order is requested.
    return found.empty() ? nullptr : found.back();
}

std::shared_ptr<RVContactItem> RVContactListDBHelper::selectConversationPartner(qint64 groupId,
                                                                                qint64 serviceUid) {
    if (auto service = selectContactWithGroupId(groupId, serviceUid)) {
        return service;
    }
    // For groupId 42 and serviceUid 7 the row (42, 7) is tried first, then (42, 42).
    return selectContactWithGroupId(groupId, groupId);
}

RVContactRows RVContactListDBHelper::searchContacts(const QString& text) {
    RVContactRows matches;
    const QString needle = text.trimmed();
    // Every string contains the empty one, so without this exit a blank search would return all
    // contacts.
    if (needle.isEmpty()) {
        return matches;
    }
    // The whole table is read and filtered in memory, so the cost grows with the number of
    // contacts.
    for (const auto& contact : selectContactList()) {
        if (contact->nickname().contains(needle, Qt::CaseInsensitive) ||
            contact->mSearchPinYin.contains(needle, Qt::CaseInsensitive) ||
            contact->mSearchPinYinHead.contains(needle, Qt::CaseInsensitive)) {
            matches.push_back(contact);
        }
    }
    return matches;
}

bool RVContactListDBHelper::deleteContactList() {
    return contacts().remove();
}

bool RVContactListDBHelper::deleteContactListWithList(const RVContactRows& list) {
    return RVDatabaseManager::runUserTransaction([&](const Connection& database) {
        const auto table = RVDatabaseManager::contactListTable(database);
        for (const auto& contact : list) {
            // A null entry counts as a failure too, and undoes the removals before it.
            if (!contact || !table.remove(K::contactId == contact->contactId)) {
                return false;
            }
        }
        return true;
    });
}
