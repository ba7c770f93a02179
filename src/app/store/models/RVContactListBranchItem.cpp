/*
 * Turns one customer group from JSON into an object and binds that object to its table row, with
 * branchId as the key. The JSON names differ from the columns for two fields: sg_id becomes
 * branchId and gname becomes branchName. Neither path touches contactList, so filling it is left
 * to the caller.
 */
#include "RVContactListBranchItem.h"

#include "JsonReader.h"

std::shared_ptr<RVContactListBranchItem> RVContactListBranchItem::fromJson(const QVariant& input) {
    const auto object = JsonReader::objectFrom(input);
    if (!object) {
        return nullptr;
    }
    const JsonReader json(*object);
    auto branch = std::make_shared<RVContactListBranchItem>();
    json.read(QStringLiteral("sg_id"), branch->branchId);
    json.read(QStringLiteral("gname"), branch->branchName);
    json.read(QStringLiteral("sort"), branch->sort);
    json.read(QStringLiteral("isSelected"), branch->isSelected);
    return branch;
}

const orm::Binding<RVContactListBranchItem>& RVContactListBranchItem::binding() {
    using T = RVContactListBranchItem;
    static const orm::Binding<T> instance(
        {
            orm::field("branchId", &T::branchId),
            orm::field("branchName", &T::branchName),
            orm::field("sort", &T::sort),
            orm::field("isSelected", &T::isSelected),
        },
        {QStringLiteral("branchId")});
    return instance;
}
