#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a text file's bytes in the encodings Chinese texts come in: UTF-8 (with or without a
// byte-order mark), UTF-16 with a byte-order mark, GB 18030 (which covers GBK and GB 2312) and
// Big5. Strict: a decoding that meets an invalid sequence is not taken.
class TextFileDecoder {
public:
    struct Result {
        QString text;
        QString encoding; // "UTF-8", "UTF-16", "GB18030", "Big5"
    };
    [[nodiscard]] static std::optional<Result> decode(const QByteArray& bytes);
    // Only this one encoding, strictly; nothing when the bytes are not valid in it.
    [[nodiscard]] static std::optional<QString> decodeAs(const QByteArray& bytes, const char* encoding);
};
