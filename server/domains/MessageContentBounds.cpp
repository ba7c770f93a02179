/*
 * Stops at the first broken rule, the member count before the members themselves, and returns its
 * text; an empty string means none was broken.
 */
#include "MessageContentBounds.h"
#include "ServerText.h"

namespace message_content_bounds {

QString refusal(const QJsonObject& content) {
    const QString tooLong = str("消息内容过长，请分条发送");
    if (content.size() > kMaxMembers) {
        return tooLong;
    }
    // Through toVariant() a type sent as "0" or as the number 0 counts as text.
    const bool isText = content.value(str("type")).toVariant().toString() == QLatin1String("0");
    for (auto it = content.begin(); it != content.end(); ++it) {
        if (!it->isString() && !it->isDouble()) {
            return str("参数错误");
        }
        const qsizetype limit =
            isText && it.key() == QLatin1String("content") ? kMaxTextUnits : kMaxMemberUnits;
        // A number's toString() is empty, so only its key is measured.
        if (it.key().size() > kMaxMemberUnits || it->toString().size() > limit) {
            return tooLong;
        }
    }
    return {};
}

} // namespace message_content_bounds
