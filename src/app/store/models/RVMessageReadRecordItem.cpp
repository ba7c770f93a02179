/*
 * Binds the five members of a receipt or report row to columns of the same names, with no primary
 * key and no index declared here.
 */
#include "RVMessageReadRecordItem.h"

const orm::Binding<RVMessageReadRecordItem>& RVMessageReadRecordItem::binding() {
    using T = RVMessageReadRecordItem;
    static const orm::Binding<T> instance(
        {
            orm::field("contactId", &T::contactId),
            orm::field("messageCode", &T::messageCode),
            orm::field("recordType", &T::recordType),
            orm::field("messageId", &T::messageId),
            orm::field("isSuccess", &T::isSuccess),
        },
        {});
    return instance;
}
