#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

// The content of a chat message that the control API pushes for customer service, for every
// kind: the fields the client's models read (address, size, width and height, duration, file
// name, coordinates), taken from the stored file that the body's "file" names (a stored name
// or an address the server gave out) and from the body's own fields.
namespace MediaPushContent {

struct Result {
    QJsonObject content;
    QString error; // empty when content is made
};

// body: {"type", "content"?, "file"?, "filename"?, "longitude"?, "latitude"?}
[[nodiscard]] Result make(const QJsonObject& body, const QString& filesDir, const QUrl& baseUrl);

} // namespace MediaPushContent
