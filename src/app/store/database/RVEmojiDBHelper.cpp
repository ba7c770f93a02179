/*
 * Counts uses per emoji name in the signed-in user's database and ranks by them. Lookup and write
 * share one transaction, so the count that is read is the one that is raised.
 */
#include "RVEmojiDBHelper.h"

#include "Clock.h"
#include "RVDatabaseManager.h"

namespace {
using C = WQEmoji::Columns;
} // namespace

bool RVEmojiDBHelper::insertOneEmoji(WQEmoji& emoji) {
    if (emoji.emojiName.isEmpty()) {
        return false;
    }
    // Whole seconds: 1999 ms becomes 1, so uses within one second tie on addTime.
    const qint64 now = Clock::nowMs() / 1000;
    return RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>& database) {
        const auto table = RVDatabaseManager::recentEmojiTable(database);
        const auto stored = table.selectOne(C::emojiName == emoji.emojiName);
        if (stored && !stored->emojiName.isEmpty()) {
            stored->useCount += 1;
            stored->addTime = now;
            return table.update(*stored, {C::useCount, C::addTime}, C::emojiName == stored->emojiName);
        }
        // Changes the caller's object too; the update branch above leaves it as it came.
        emoji.addTime = now;
        return table.insertOrReplace(emoji);
    });
}

RVEmojiList RVEmojiDBHelper::selectRecentEmojis() {
    return RVDatabaseManager::userTableOfRecentEmoji().select({}, {C::useCount.desc(), C::addTime.desc()},
                                                              kRecentCount);
}

bool RVEmojiDBHelper::clearAllEmojis() {
    return RVDatabaseManager::userTableOfRecentEmoji().remove();
}
