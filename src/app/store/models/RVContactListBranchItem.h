#pragma once

#include "RVContactItem.h"
#include "orm/Binding.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// A seller's customer group, keyed by branchId in "ContactBranchTable".
struct RVContactListBranchItem {
    int branchId = 0;
    QString branchName;
    int sort = 0; // higher first
    bool isSelected = false;
    // The branch's contacts in memory; not stored.
    std::vector<std::shared_ptr<RVContactItem>> contactList;

    [[nodiscard]] static std::shared_ptr<RVContactListBranchItem> fromJson(const QVariant& input);
    static const orm::Binding<RVContactListBranchItem>& binding();

    // Column handles for conditions, orders and update lists.
    struct Columns {
        static inline const orm::Column branchId{QStringLiteral("branchId")};
        static inline const orm::Column branchName{QStringLiteral("branchName")};
        static inline const orm::Column sort{QStringLiteral("sort")};
        static inline const orm::Column isSelected{QStringLiteral("isSelected")};
    };
};
