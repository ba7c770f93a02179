#include "FuzzEntry.h"

#include "RVMessageItem.h"
#include "RVNoticeMessageItem.h"
#include "RVPushedMessageDecoder.h"
#include "RVSignedInUser.h"

namespace {

void checkChatMessage(const QJsonObject& item) {
    const auto message = RVPushedMessageDecoder::chatMessage(item);
    if (!message) {
        return;
    }
    // What every stored message needs: a conversation and an identity.
    FUZZ_CHECK(message->chatId != 0);
    FUZZ_CHECK(!message->guid.isEmpty());
}

// A text read directly must give the record the document path makes of it.
void checkDirectReading(const QString& text) {
    const auto direct = RVPushedMessageDecoder::scalarChatItem(text);
    if (!direct) {
        return;
    }
    const auto item = RVPushedMessageDecoder::objectFromText(text);
    FUZZ_CHECK(item.has_value());
    const auto ours = RVPushedMessageDecoder::chatMessage(*direct);
    const auto theirs = RVPushedMessageDecoder::chatMessage(*item);
    FUZZ_CHECK((ours == nullptr) == (theirs == nullptr));
    if (ours && theirs) {
        FUZZ_CHECK(RVMessageItem::binding().toRow(*ours) == RVMessageItem::binding().toRow(*theirs));
    }
}

} // namespace

// A pushed text, read the way the message centre reads one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RVSignedInUser::setUid(10001);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    checkDirectReading(text);
    const auto item = RVPushedMessageDecoder::objectFromText(text);
    if (!item) {
        return 0;
    }
    (void)RVPushedMessageDecoder::codeOf(*item);
    checkChatMessage(*item);
    checkChatMessage(RVPushedMessageDecoder::withDecodedContent(*item));
    if (const auto notice = RVPushedMessageDecoder::notice(*item)) {
        FUZZ_CHECK(notice->messageId > 0);
    }
    return 0;
}
