/*
 * Builds message records in memory and, in the storing factories, writes them to the user's
 * database. Those that start a new outgoing message follow one path: outgoing fills the common
 * fields, assignGuid derives the guid, the factory copies in its own arguments, and store writes
 * the message with its conversation row. The order matters, since assignGuid reads the message
 * type and store writes the record as it stands at that moment. A voice message takes two calls
 * that share one object: the recording call gives it its guid, the sending call completes and
 * stores it.
 */
#include "RVMessageFactory.h"

#include "Clock.h"
#include "RVChatListDBHelper.h"
#include "RVDatabaseManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFormat.h"
#include "RVSignedInUser.h"

#include <limits>

namespace {

// The cast cuts off any fraction, so message times are whole seconds.
qint64 nowWholeSeconds() {
    return static_cast<qint64>(Clock::nowSeconds());
}

// Text after the last "/": "/rec/a/voice.amr" gives "voice.amr", a path without "/" comes back
// whole, and one ending in "/" gives an empty name.
QString lastPathPiece(const QString& path) {
    return path.section(QLatin1Char('/'), -1);
}

QString seedOr(const QString& preferred, const QString& fallback) {
    return preferred.isEmpty() ? fallback : preferred;
}

} // namespace

// The conversation is the contact's groupId, while the guid is built from its contactId, so the
// two are not interchangeable. The record has no guid yet: a caller has to run assignGuid before
// storing it, because rows are found by guid.
std::shared_ptr<RVMessageItem> RVMessageFactory::outgoing(quint64 msgType, const RVContactItem& contact) {
    auto message = std::make_shared<RVMessageItem>();
    message->chatId = contact.groupId;
    message->fromId = RVSignedInUser::uid();
    message->isMyMsg = true;
    message->msgTime = nowWholeSeconds();
    message->msgType = msgType;
    message->viewed = true;
    message->status = stored(RVMessageStatus::Queued);
    return message;
}

// The type goes into the guid, so msgType must be set before this call; outgoing has done that.
void RVMessageFactory::assignGuid(RVMessageItem& message, const QString& seed, const RVContactItem& contact) {
    message.guid =
        RVMessageFormat::createGuidString(seed, QString::number(message.msgType), contact.contactId);
}

void RVMessageFactory::store(const RVContactItem& contact, const RVMessageItem& message) {
    // One commit for the message and its conversation row; each write stands on its own, as
    // when they were two.
    RVDatabaseManager::runUserTransaction([&](const std::shared_ptr<orm::Database>&) {
        // Neither write's result is looked at: the constant true commits, so a message that is
        // refused does not take the conversation row's update back with it.
        RVMessageDBHelper::insertMessage(message);
        RVChatListDBHelper::insertOrUpdateChatList(contact, message);
        return true;
    });
}

std::shared_ptr<RVMessageItem> RVMessageFactory::factoryDateMessageWithDate(qint64 seconds) {
    auto message = std::make_shared<RVMessageItem>();
    // Category 1 marks the separator; the recording placeholder below uses category 0. No guid,
    // conversation or sender is set, as this record is only for display.
    message->setCategoryType(1);
    message->date = QDateTime::fromSecsSinceEpoch(seconds);
    return message;
}

std::shared_ptr<RVMessageItem>
RVMessageFactory::factoryRecordingAudioMessageWithContactItem(const RVContactItem& contact) {
    auto message = outgoing(5, contact);
    // A constant seed, since no recorded file is known to this call. The guid given here is the
    // one the message is later stored under.
    assignGuid(*message, QStringLiteral("audio"), contact);
    message->setCategoryType(0);
    // Stays 1 while recording; factorySendingAudioMessageWithAudioMsg puts it back to 0.
    message->audioStatus = 1;
    return message;
}

// Changes the passed object in place and returns the same pointer, so whoever already holds the
// placeholder sees the finished message. Without a placeholder nothing is stored and null comes
// back. The contact should be the one the placeholder was made for: chatId and guid are not set
// again here, while the chat-list row is written for this contact.
std::shared_ptr<RVMessageItem>
RVMessageFactory::factorySendingAudioMessageWithAudioMsg(const std::shared_ptr<RVMessageItem>& audioMsg,
                                                         const RVContactItem& contact,
                                                         const QString& recordPath, int duration) {
    if (!audioMsg) {
        return nullptr;
    }
    audioMsg->filename = lastPathPiece(recordPath);
    audioMsg->setFilepath(recordPath);
    // Passing through float keeps whole numbers exact up to 16777216; 16777217 would be stored as
    // 16777216.
    audioMsg->duration = static_cast<double>(static_cast<float>(duration));
    audioMsg->audioStatus = 0;
    // Replaces the queued status from outgoing, and has to come before store so that the row is
    // written as sending.
    audioMsg->status = stored(RVMessageStatus::Sending);
    store(contact, *audioMsg);
    return audioMsg;
}

std::shared_ptr<RVMessageItem> RVMessageFactory::factoryAndInsertMessageWithMsgType(
    quint64 msgType, const RVContactItem& contact, const QString& content, const QString& filename,
    const QString& filepath, qint64 filesize, int width, int height, const QString& localIdentifier,
    bool isOriginal, const QString& redPacketId) {
    auto message = outgoing(msgType, contact);
    // A file without text is seeded by its path: with empty content and filepath "/tmp/a.png" the
    // seed is "/tmp/a.png", and with an empty filename too the name below becomes "a.png".
    assignGuid(*message, seedOr(content, filepath), contact);
    message->filename = filename.isEmpty() ? lastPathPiece(filepath) : filename;
    message->content = content;
    message->localIdentifier = localIdentifier;
    message->isOriginal = isOriginal;
    message->filesize = filesize;
    message->setFilepath(filepath);
    message->width = width;
    message->height = height;
    message->redPacketId = redPacketId;
    store(contact, *message);
    return message;
}

std::shared_ptr<RVMessageItem> RVMessageFactory::factoryAndInsertMapMessageWithContactItem(
    const RVContactItem& contact, const QString& name, const QString& address, double longitude,
    double latitude, const QVariantMap& contentParamer) {
    auto message = outgoing(4, contact);
    assignGuid(*message, seedOr(name, address), contact);
    // A map message has no columns of its own for its texts: the place name travels as content and
    // the address as filename, so readers of type 4 must take them from there.
    message->content = name;
    message->filename = address;
    message->longitude = longitude;
    message->latitude = latitude;
    message->contentParamer = contentParamer;
    store(contact, *message);
    return message;
}

std::shared_ptr<RVMessageItem>
RVMessageFactory::factoryAndInsertStoreGiftMessageWithMsgType(quint64 msgType, const RVContactItem& contact,
                                                              const QString& content, const QString& fileUrl,
                                                              const QString& giftId, const QString& getId) {
    auto message = outgoing(msgType, contact);
    // The gift id stands in as seed when there is no text.
    assignGuid(*message, seedOr(content, giftId), contact);
    message->content = content;
    message->fileurl = fileUrl;
    message->giftId = giftId;
    message->getId = getId;
    store(contact, *message);
    return message;
}

std::shared_ptr<RVMessageItem> RVMessageFactory::factoryAndInsertTrafficSubsidyMessageWithMsgType(
    quint64 msgType, const RVContactItem& contact, const QString& content, const QString& getId,
    const QString& trafficId, const QString& amount, const QString& date, const QString& info) {
    auto message = outgoing(msgType, contact);
    assignGuid(*message, seedOr(content, trafficId), contact);
    message->content = content;
    message->getId = getId;
    message->trafficId = trafficId;
    message->amount = amount;
    // The date text goes into subTime and the info text into filename; msgTime keeps the creation
    // time set by outgoing.
    message->subTime = date;
    message->filename = info;
    store(contact, *message);
    return message;
}

std::shared_ptr<RVMessageItem>
RVMessageFactory::factoryAndInsertActivityMessageWithMsgType(quint64 msgType, const RVContactItem& contact,
                                                             const QString& content, const QString& info,
                                                             const QVariantMap& contentParamer) {
    auto message = outgoing(msgType, contact);
    assignGuid(*message, seedOr(content, info), contact);
    message->content = content;
    // As with the subsidy message, filename carries the info text and names no file.
    message->filename = info;
    message->contentParamer = contentParamer;
    store(contact, *message);
    return message;
}

// The forwarded message gets its own guid, time and queued status, so it is stored beside the
// source and not refused as a duplicate of it. Of the source's content only the fields assigned
// here travel along; a new field that forwarding needs must be added here by hand.
std::shared_ptr<RVMessageItem> RVMessageFactory::factoryForwardMessage(const RVMessageItem& source,
                                                                       const RVContactItem& contact) {
    auto message = outgoing(source.msgType, contact);
    assignGuid(*message, seedOr(source.content, source.fileurl), contact);
    message->filename = source.filename;
    message->setFilepath(source.filepath());
    message->content = source.content;
    message->localIdentifier = source.localIdentifier;
    message->isOriginal = source.isOriginal;
    message->filesize = source.filesize;
    message->width = source.width;
    message->height = source.height;
    if (!source.fileurl.isEmpty()) {
        message->fileurl = source.fileurl;
    }
    store(contact, *message);
    return message;
}

// Sets the sender fields itself because outgoing needs a contact, and none is known yet. A change
// to the common fields in outgoing therefore has to be repeated here.
std::shared_ptr<RVMessageItem> RVMessageFactory::factoryMessageWithCopyMessage(const RVMessageItem& source) {
    auto message = std::make_shared<RVMessageItem>();
    message->fromId = RVSignedInUser::uid();
    message->isMyMsg = true;
    message->msgTime = nowWholeSeconds();
    message->msgType = source.msgType;
    message->viewed = true;
    message->status = stored(RVMessageStatus::Queued);
    message->filename = source.filename.isEmpty() ? lastPathPiece(source.filepath()) : source.filename;
    message->content = source.content;
    message->localIdentifier = source.localIdentifier;
    message->isOriginal = source.isOriginal;
    message->filesize = source.filesize;
    message->setFilepath(source.filepath());
    message->fileurl = source.fileurl;
    message->width = source.width;
    message->height = source.height;
    message->duration = source.duration;
    message->longitude = source.longitude;
    message->latitude = source.latitude;
    message->amount = source.amount;
    message->subTime = source.subTime;
    return message;
}

std::shared_ptr<RVMessageItem> RVMessageFactory::messageModelFromIDAsset(const WQAssetFields& asset) {
    auto message = std::make_shared<RVMessageItem>();
    message->fromId = RVSignedInUser::uid();
    message->fileurl = asset.assetURL.toString(QUrl::FullyEncoded);
    message->setFilepath(asset.localFilePath);
    message->filename = asset.fileName;
    // The image's own size is used only when both sides are 0; a resolution of 0 x 480 is kept as
    // it is. Fractions are cut off below, so 99.9 becomes 99.
    const bool noResolution = asset.originResolution.width() == 0 && asset.originResolution.height() == 0;
    const QSizeF size = noResolution ? QSizeF(asset.originImage.size()) : asset.originResolution;
    message->width = int(size.width());
    message->height = int(size.height());
    // The leading digits of the text, as the platform's integer reading takes them.
    qint64 bytes = 0;
    for (const QChar c : asset.fileSize.trimmed()) {
        // Reading stops at the first character that is no digit: "2048 KB" gives 2048, "12.5"
        // gives 12, and empty text gives 0. The limit is checked before multiplying, so that bytes
        // * 10 + 9 still fits in qint64; a run of twenty nines stops after eighteen and keeps
        // those, without overflowing.
        if (!c.isDigit() || bytes > (std::numeric_limits<qint64>::max() - 9) / 10) {
            break;
        }
        bytes = bytes * 10 + c.digitValue();
    }
    message->filesize = bytes;
    // Anything that is not a video is recorded as a picture.
    message->msgType =
        stored(asset.type == WQAssetFields::kVideo ? RVMessageKind::ShortVideo : RVMessageKind::Picture);
    return message;
}
