#pragma once

#include "RVAccount.h"

#include <memory>

// The queries on "AccountTable" of the common database.
class RVAccountDBHelper {
public:
    // Writes every column of the account's row, replacing a stored row of the same uid.
    static bool insertOrReplaceAccount(const RVAccount& account);
    // Writes the profile columns of an existing row; uid, session id, login time and the
    // signed-in mark stay as stored, and no row is created.
    static bool updateAccountInfo(const RVAccount& account);
    [[nodiscard]] static std::shared_ptr<RVAccount> selectLoginAccount();
    [[nodiscard]] static std::shared_ptr<RVAccount> selectLastLoginAccount();
};
