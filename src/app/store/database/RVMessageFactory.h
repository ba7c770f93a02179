#pragma once

#include "RVContactItem.h"
#include "RVMessageItem.h"
#include "WQAssetFields.h"

#include <QString>
#include <QVariantMap>

#include <memory>

// The constructors of new message records. Outgoing messages belong to the contact's
// conversation, carry the signed-in uid, the current time, status 3 (queued) and a new guid;
// the factories named AndInsert (and the voice-sending one) store the message and bring the
// conversation's chat-list row up to date before returning it, whether or not that worked.
class RVMessageFactory {
public:
    // A time separator of the chat table; never stored.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> factoryDateMessageWithDate(qint64 seconds);
    // The placeholder shown while a voice message is recorded; never stored.
    [[nodiscard]] static std::shared_ptr<RVMessageItem>
    factoryRecordingAudioMessageWithContactItem(const RVContactItem& contact);
    // Completes the recording placeholder (keeping its guid and start time), marks it sending
    // and stores it.
    static std::shared_ptr<RVMessageItem>
    factorySendingAudioMessageWithAudioMsg(const std::shared_ptr<RVMessageItem>& audioMsg,
                                           const RVContactItem& contact, const QString& recordPath,
                                           int duration);

    static std::shared_ptr<RVMessageItem>
    factoryAndInsertMessageWithMsgType(quint64 msgType, const RVContactItem& contact, const QString& content,
                                       const QString& filename, const QString& filepath, qint64 filesize,
                                       int width, int height, const QString& localIdentifier, bool isOriginal,
                                       const QString& redPacketId);
    static std::shared_ptr<RVMessageItem>
    factoryAndInsertMapMessageWithContactItem(const RVContactItem& contact, const QString& name,
                                              const QString& address, double longitude, double latitude,
                                              const QVariantMap& contentParamer);
    static std::shared_ptr<RVMessageItem>
    factoryAndInsertStoreGiftMessageWithMsgType(quint64 msgType, const RVContactItem& contact,
                                                const QString& content, const QString& fileUrl,
                                                const QString& giftId, const QString& getId);
    static std::shared_ptr<RVMessageItem> factoryAndInsertTrafficSubsidyMessageWithMsgType(
        quint64 msgType, const RVContactItem& contact, const QString& content, const QString& getId,
        const QString& trafficId, const QString& amount, const QString& date, const QString& info);
    static std::shared_ptr<RVMessageItem>
    factoryAndInsertActivityMessageWithMsgType(quint64 msgType, const RVContactItem& contact,
                                               const QString& content, const QString& info,
                                               const QVariantMap& contentParamer);
    // Sends a stored message's content again to the contact.
    static std::shared_ptr<RVMessageItem> factoryForwardMessage(const RVMessageItem& source,
                                                                const RVContactItem& contact);
    // A copy for forwarding: no conversation and no guid until the caller gives them; not stored.
    [[nodiscard]] static std::shared_ptr<RVMessageItem>
    factoryMessageWithCopyMessage(const RVMessageItem& source);
    // A browsed picture or video as a record from the signed-in user, to hand to forwarding:
    // no conversation, no guid, not stored.
    [[nodiscard]] static std::shared_ptr<RVMessageItem> messageModelFromIDAsset(const WQAssetFields& asset);

private:
    static std::shared_ptr<RVMessageItem> outgoing(quint64 msgType, const RVContactItem& contact);
    static void assignGuid(RVMessageItem& message, const QString& seed, const RVContactItem& contact);
    static void store(const RVContactItem& contact, const RVMessageItem& message);
};
