/*
 * Decides whether the text left in the input bar is a draft and stores the matching chat-list row.
 * The row carries the draft, the conversation's last message or, with neither, an empty text; the
 * list's notification is posted only after the store call returns.
 */
#include "WQChatDraftRow.h"

#include "Clock.h"
#include "NotificationCenter.h"
#include "RVChatListDBHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageKind.h"

// Blanks and line feeds are trimmed apart, so blanks with a line feed still make a draft.
bool WQChatDraftRow::isDraft(const QString& text) {
    // Narrows two indexes from both ends and tells whether a character is left. Each pass starts
    // from the full text: "\n\n" fails the line feed pass, while " \n" survives both and is a
    // draft.
    auto trimmed = [&text](auto isTrimmed) {
        qsizetype first = 0;
        qsizetype last = text.size();
        while (first < last && isTrimmed(text.at(first))) {
            ++first;
        }
        while (last > first && isTrimmed(text.at(last - 1))) {
            --last;
        }
        return last > first;
    };
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto isLineFeed = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    return !text.isEmpty() && trimmed(isBlank) && trimmed(isLineFeed);
}

void WQChatDraftRow::write(const QString& text, const std::shared_ptr<RVContactItem>& user,
                           const std::shared_ptr<RVMessageItem>& last, bool voiceMode) {
    if (!user) {
        return;
    }
    const bool draft = isDraft(text);
    std::shared_ptr<RVMessageItem> message = draft ? nullptr : last;
    // Also reached without a draft when last is null: the row then gets empty content, stamped
    // with the current time in seconds.
    if (!message) {
        message = std::make_shared<RVMessageItem>();
        message->msgType = stored(RVMessageKind::Text);
        message->content = draft ? text : QString();
        message->msgTime = Clock::nowMs() / 1000;
    }
    RVChatListDBHelper::exitChatCtlWithInsertOrUpdateChatlistRemindState(draft ? 1 : 0, voiceMode, *user,
                                                                         *message);
    NotificationCenter::defaultCenter().post(RVMessageCenterUpdateChatlistDataNoti);
}
