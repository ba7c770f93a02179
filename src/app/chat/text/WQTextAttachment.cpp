/*
 * Computes an item's layout box from its kind and the line height, and archives two of its fields.
 * encode and decode must keep the same field order, as the stream holds no names.
 */
#include "WQTextAttachment.h"

#include <QDataStream>
#include <QIODevice>

QRectF WQTextAttachment::attachmentBounds(const QRectF& proposedLineFragment, QPointF glyphPosition) {
    const double height = proposedLineFragment.height();
    QRectF bounds;
    switch (m_type) {
    case EmojiFixed:
        bounds = {0, -height / 2, kFixedEmojiSide, kFixedEmojiSide};
        break;
    case EmojiLineHigh:
        bounds = {0, kLineRaise - height / 2, height, height};
        break;
    case Mention:
        bounds = {0, kLineRaise - height / 2, width, height};
        break;
    default:
        // An unknown kind keeps the empty box.
        break;
    }
    gifEmojiFrame = QRectF(glyphPosition, bounds.size());
    return bounds;
}

QByteArray WQTextAttachment::encode() const {
    QByteArray archive;
    QDataStream out(&archive, QIODevice::WriteOnly);
    out << gifEmojiFrame << emojiFileName;
    return archive;
}

WQTextAttachment WQTextAttachment::decode(const QByteArray& archive) {
    WQTextAttachment restored;
    QDataStream in(archive);
    QRectF frame;
    QString fileName;
    in >> frame >> fileName;
    // A truncated archive gives a default item, not a half-filled one.
    if (in.status() == QDataStream::Ok) {
        restored.gifEmojiFrame = frame;
        restored.emojiFileName = fileName;
    }
    return restored;
}
