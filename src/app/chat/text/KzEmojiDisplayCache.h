#pragma once

#include "KzEmojiDisplayText.h"

#include "UserSession.h"

#include <QCache>

#include <functional>

#include <memory>

// Display texts of the signed-in user's messages, so that a row scrolled back into view or
// measured again is not parsed and searched again. Keyed by the text and the options; at most
// kCapacity entries, least recently used first out. Main thread only. Emptied when the session
// ends: the entries hold the user's messages.
class KzEmojiDisplayCache : public UserSessionService {
public:
    static constexpr int kCapacity = 4096;

    static KzEmojiDisplayCache& shared();

    // The text as the label shows it.
    [[nodiscard]] std::shared_ptr<const KzEmojiDisplayText> displayText(const QString& text,
                                                                        const KzEmojiDisplayOptions& options);
    // A text message's segment content as the bubble shows it (faces and links included).
    [[nodiscard]] std::shared_ptr<const KzEmojiDisplayText>
    messageDisplayText(const QString& content, const KzEmojiDisplayOptions& options);

    [[nodiscard]] int count() const { return int(m_entries.count()); }
    void removeAll() { m_entries.clear(); }
    void userSessionDidEnd() override { removeAll(); }

private:
    KzEmojiDisplayCache();
    using Entry = std::shared_ptr<const KzEmojiDisplayText>;
    std::shared_ptr<const KzEmojiDisplayText> lookup(const QString& key,
                                                     const std::function<KzEmojiDisplayText()>& make);

    QCache<QString, Entry> m_entries{kCapacity};
};
