#pragma once

#include <QString>

#include <functional>
#include <memory>

struct RVMessageItem;

// One playable voice message, for the voice player, the modal player and the speech-to-text
// queue. Each reports to the block the item carries: (finish, status, item).
struct RVAudioItem {
    using Callback = std::function<void(bool finish, int status, const std::shared_ptr<RVAudioItem>& audio)>;

    QString filepath;
    QString fileurl;
    double duration = 0;
    qint64 msgid = 0;
    QString guid;
    QString translateText;
    Callback callbackHandle;

    // The message's file path, id, length and guid; no URL, text or block.
    [[nodiscard]] static std::shared_ptr<RVAudioItem> factoryAudioWithMessage(const RVMessageItem& message);
};
