#pragma once

#include <QJsonObject>
#include <QString>

// What a sent message's content may hold: what the client's composer and senders can make. A flat
// object of text or number members; a text's "content" at most kMaxTextUnits UTF-16 units (the
// composer takes 8,000 units, a face among them turns into a segment of some 30 characters, a
// quoted reply adds the quoted text), any other member, such as a place name, an address, a file
// name or a URL, at most kMaxMemberUnits.
namespace message_content_bounds {

constexpr qsizetype kMaxTextUnits = 256 * 1024;
constexpr qsizetype kMaxMemberUnits = 4096;
constexpr qsizetype kMaxMembers = 16;

// Empty when the content is within bounds; else what the sender is answered.
[[nodiscard]] QString refusal(const QJsonObject& content);

} // namespace message_content_bounds
