#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// An inline item of the composer's text: an emoji picture, or an @-mention chip carrying the
// mentioned member's "UID" and "NAME". Travels in rich text under kAttributeKey on its object
// replacement character.
class WQTextAttachment {
public:
    enum Type : qint64 { EmojiFixed = 0, EmojiLineHigh = 1, Mention = 2 };
    static inline const QString kAttributeKey = QStringLiteral("WQTextAttachment");
    static constexpr double kFixedEmojiSide = 25;
    // Raises line-high items so they sit on the text rather than centred on the line.
    static constexpr double kLineRaise = 6;

    explicit WQTextAttachment(qint64 type = EmojiFixed) : m_type(type) {}

    [[nodiscard]] qint64 type() const { return m_type; }
    QString emojiFileName;
    QRectF gifEmojiFrame; // where it was last laid out: glyph position and size
    double width = 0;     // a chip's width
    QVariantMap atParamer;
    QImage image;

    // The box by kind for a line fragment of the proposed height; remembers where it went.
    QRectF attachmentBounds(const QRectF& proposedLineFragment, QPointF glyphPosition);

    // The archive keeps the file name and the last frame only: a restored item is an emoji of
    // kind 0 without chip data.
    [[nodiscard]] QByteArray encode() const;
    [[nodiscard]] static WQTextAttachment decode(const QByteArray& archive);

    friend bool operator==(const WQTextAttachment& a, const WQTextAttachment& b) {
        return a.m_type == b.m_type && a.emojiFileName == b.emojiFileName &&
               a.gifEmojiFrame == b.gifEmojiFrame && a.width == b.width && a.atParamer == b.atParamer &&
               a.image == b.image;
    }

private:
    qint64 m_type = EmojiFixed;
};
Q_DECLARE_METATYPE(WQTextAttachment)
