#pragma once

#include <QtGlobal>

// The kind of a chat message, valued as it is stored ("msgType") and sent (the content's "type").
// Messages of kinds this client does not know keep their number as it came.
enum class RVMessageKind : quint64 {
    Text = 0,
    Picture = 3,
    Location = 4,
    Voice = 5,
    File = 6,
    ShortVideo = 8,
    RevokeNote = 120,
};

// The send state of a chat message, valued as it is stored ("status").
enum class RVMessageStatus : quint64 {
    Sent = 0,
    Failed = 1,
    Sending = 2,
    Queued = 3,
};

// The number a kind or state is stored and sent as.
[[nodiscard]] constexpr quint64 stored(RVMessageKind kind) {
    return quint64(kind);
}
[[nodiscard]] constexpr quint64 stored(RVMessageStatus status) {
    return quint64(status);
}

// A stored number compares with the kind or state it stands for (and, reversed, the other way).
[[nodiscard]] constexpr bool operator==(quint64 number, RVMessageKind kind) {
    return number == stored(kind);
}
[[nodiscard]] constexpr bool operator==(quint64 number, RVMessageStatus status) {
    return number == stored(status);
}
