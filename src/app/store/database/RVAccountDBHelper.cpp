/*
 * Reads and writes account rows through the common database's account table, which is reached anew
 * in each call, so no state is kept here. A whole account goes in through insertOrReplaceAccount;
 * later profile changes go through updateAccountInfo, which leaves the sign-in columns alone. The
 * two selects use those sign-in columns to find an account.
 */
#include "RVAccountDBHelper.h"

#include "RVDatabaseManager.h"

namespace {
using C = RVAccount::Columns;
} // namespace

bool RVAccountDBHelper::insertOrReplaceAccount(const RVAccount& account) {
    return RVDatabaseManager::commonTableOfAccount().insertOrReplace(account);
}

// The columns are listed by hand, so a field added to RVAccount is not saved here until its column
// joins the list. Each listed column is overwritten from the account passed in, so a partly filled
// account would write its empty fields over stored values; start from the stored row when only
// some have changed.
bool RVAccountDBHelper::updateAccountInfo(const RVAccount& account) {
    return RVDatabaseManager::commonTableOfAccount().update(account,
                                                            {C::accountType,
                                                             C::nickname,
                                                             C::phone,
                                                             C::avatarUrl,
                                                             C::sellerInfo,
                                                             C::spreadState,
                                                             C::accountStatus,
                                                             C::collectionType,
                                                             C::collectionAccount,
                                                             C::realName,
                                                             C::registerTime,
                                                             C::amount,
                                                             C::totalAmount,
                                                             C::amountArrive,
                                                             C::amountNotArrive,
                                                             C::amountNotSettle,
                                                             C::amountNotGive,
                                                             C::amountWithdraw,
                                                             C::totalOrder,
                                                             C::totalOrderPerson,
                                                             C::totalShare,
                                                             C::totalBrowse,
                                                             C::lastOpenTime,
                                                             C::lastShareTime,
                                                             C::spreadPeopelTotal,
                                                             C::spreadPeopelEffective,
                                                             C::inviteUid},
                                                            C::uid == account.uid);
}

// The query has no order, so it relies on at most one row carrying the mark.
std::shared_ptr<RVAccount> RVAccountDBHelper::selectLoginAccount() {
    return RVDatabaseManager::commonTableOfAccount().selectOne(C::isLogin == 1);
}

// No condition, only an order: the newest login time wins, whether or not that account is still
// signed in.
std::shared_ptr<RVAccount> RVAccountDBHelper::selectLastLoginAccount() {
    return RVDatabaseManager::commonTableOfAccount().selectOne({}, {C::loginTime.desc()});
}
