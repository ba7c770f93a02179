/*
 * Keeps finished display texts under a key made of the kind, the options and the characters, and
 * builds one when its key is not held. Both public calls hand their build to lookup() as a
 * callback, so a hit costs no parsing.
 */
#include "KzEmojiDisplayCache.h"

#include "WQMessageDisplayText.h"

KzEmojiDisplayCache& KzEmojiDisplayCache::shared() {
    static auto* cache = [] {
        auto* created = new KzEmojiDisplayCache();
        UserSession::addService(created);
        return created;
    }();
    return *cache;
}

KzEmojiDisplayCache::KzEmojiDisplayCache() = default;

std::shared_ptr<const KzEmojiDisplayText>
KzEmojiDisplayCache::lookup(const QString& key, const std::function<KzEmojiDisplayText()>& make) {
    if (const Entry* cached = m_entries.object(key)) {
        return *cached;
    }
    auto entry = std::make_shared<const KzEmojiDisplayText>(make());
    // The cache owns this heap-allocated pointer and deletes it on eviction; the caller's shared
    // copy keeps the text itself alive.
    m_entries.insert(key, new Entry(entry));
    return entry;
}

std::shared_ptr<const KzEmojiDisplayText>
KzEmojiDisplayCache::displayText(const QString& text, const KzEmojiDisplayOptions& options) {
    return lookup(QStringLiteral("T") + options.cacheKey() + QChar(0x1E) + text,
                  [&] { return KzEmojiDisplayTextBuilder::build(text, options); });
}

std::shared_ptr<const KzEmojiDisplayText>
KzEmojiDisplayCache::messageDisplayText(const QString& content, const KzEmojiDisplayOptions& options) {
    // The M prefix keeps segment content apart from a plain text of the same characters, which is
    // parsed differently.
    return lookup(QStringLiteral("M") + options.cacheKey() + QChar(0x1E) + content, [&] {
        return KzEmojiDisplayTextBuilder::build(WQMessageDisplayText::displayText(content), options);
    });
}
