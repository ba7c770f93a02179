/*
 * Copies a message's fields into a new shared item, which later changes to the message do not
 * reach.
 */
#include "RVAudioItem.h"

#include "RVMessageItem.h"

std::shared_ptr<RVAudioItem> RVAudioItem::factoryAudioWithMessage(const RVMessageItem& message) {
    auto item = std::make_shared<RVAudioItem>();
    item->filepath = message.filepath();
    item->msgid = message.msgid;
    item->duration = message.duration;
    item->guid = message.guid;
    return item;
}
