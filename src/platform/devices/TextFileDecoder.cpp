/*
 * Tries encodings in a fixed order and takes the first that fits: UTF-16 if a byte-order mark
 * announces it, then UTF-8, GB18030 and Big5 through decodeAs().
 */
#include "TextFileDecoder.h"

#include <QStringDecoder>

std::optional<QString> TextFileDecoder::decodeAs(const QByteArray& bytes, const char* encoding) {
    // Stateless makes a sequence cut off at the end an error, instead of keeping it for a next
    // call.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        return std::nullopt;
    }
    QString text = decoder.decode(bytes);
    // Text that really contains U+FFFD is refused too, as it looks the same as replaced bad input.
    if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) {
        return std::nullopt;
    }
    return text;
}

std::optional<TextFileDecoder::Result> TextFileDecoder::decode(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringConverter::Utf16);
        QString text = utf16.decode(bytes);
        if (!utf16.hasError()) {
            return Result{text, QStringLiteral("UTF-16")};
        }
    }
    if (auto text = decodeAs(bytes, "UTF-8")) {
        if (text->startsWith(QChar(0xFEFF))) {
            text->remove(0, 1);
        }
        return Result{*text, QStringLiteral("UTF-8")};
    }
    if (auto text = decodeAs(bytes, "GB18030")) {
        return Result{*text, QStringLiteral("GB18030")};
    }
    if (auto text = decodeAs(bytes, "Big5")) {
        return Result{*text, QStringLiteral("Big5")};
    }
    return std::nullopt;
}
