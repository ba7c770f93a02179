#include "WQOtherBaseMessageCell.h"

#include "RVMessageItem.h"

WQOtherBaseMessageCell::WQOtherBaseMessageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                               QWidget* parent)
    : UITableViewCell(style, reuseIdentifier, parent) {
    setBackgroundColor(Qt::transparent);
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

void WQOtherBaseMessageCell::configOtherMessage(const Message& message, qint64 chatType, bool isEditing,
                                                bool isChatSkinEnable) {
    (void)isChatSkinEnable;
    m_chatType = chatType;
    m_message = message;
    m_isMyMessage = message && message->isMyMsg;
    m_isEditing = isEditing;
}
