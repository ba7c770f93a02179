#pragma once

#include "RVAudioItem.h"

#include <QList>

#include <memory>

struct RVMessageItem;

// Which voice messages of a chat's rows go together when one is played or turned into text,
// and what a speech-to-text step means for the message.
class RVChatVoiceLists {
public:
    using Rows = QList<std::shared_ptr<RVMessageItem>>;

    // Playing a received voice not yet heard: it and every later received, unheard voice bubble
    // of the rows, in order (other rows are skipped without ending the list).
    [[nodiscard]] static QList<std::shared_ptr<RVAudioItem>> playListFrom(const Rows& rows,
                                                                          const QString& guid);
    // Converting a received voice not yet heard: it and the received, unheard voice bubbles right
    // after it, up to the first bubble that is not one (time and notice rows are passed over).
    [[nodiscard]] static QList<std::shared_ptr<RVAudioItem>> translateListFrom(const Rows& rows,
                                                                               const QString& guid);
    // The message's speech-to-text state for a queue status: 0 converting (1), 1 done (2) or
    // empty (3), 2 dropped (0), 3 failed (4).
    [[nodiscard]] static qint64 translateStateFor(int status, const QString& text);

    [[nodiscard]] static bool isUnheardReceivedVoice(const RVMessageItem& message);
};
