#include "RVChatVoiceLists.h"

#include "RVMessageItem.h"

namespace {

bool isBubble(const RVMessageItem& message) {
    return message.categoryType() == 0;
}

} // namespace

bool RVChatVoiceLists::isUnheardReceivedVoice(const RVMessageItem& message) {
    return isBubble(message) && message.msgType == RVMessageKind::Voice && !message.isMyMsg &&
           !message.isRead;
}

QList<std::shared_ptr<RVAudioItem>> RVChatVoiceLists::playListFrom(const Rows& rows, const QString& guid) {
    QList<std::shared_ptr<RVAudioItem>> list;
    bool reached = false;
    for (const auto& row : rows) {
        if (!row || !isBubble(*row)) {
            continue;
        }
        reached = reached || row->guid == guid;
        if (reached && isUnheardReceivedVoice(*row)) {
            list.append(RVAudioItem::factoryAudioWithMessage(*row));
        }
    }
    return list;
}

QList<std::shared_ptr<RVAudioItem>> RVChatVoiceLists::translateListFrom(const Rows& rows,
                                                                        const QString& guid) {
    QList<std::shared_ptr<RVAudioItem>> list;
    bool reached = false;
    for (const auto& row : rows) {
        if (!row || !isBubble(*row)) {
            continue;
        }
        if (!reached) {
            if (row->guid != guid) {
                continue;
            }
            reached = true;
            list.append(RVAudioItem::factoryAudioWithMessage(*row));
            continue;
        }
        if (!isUnheardReceivedVoice(*row)) {
            break;
        }
        list.append(RVAudioItem::factoryAudioWithMessage(*row));
    }
    return list;
}

qint64 RVChatVoiceLists::translateStateFor(int status, const QString& text) {
    switch (status) {
    case 0:
        return 1;
    case 1:
        return text.isEmpty() ? 3 : 2;
    case 2:
        return 0;
    default:
        return 4;
    }
}
