/*
 * Builds a message's content by starting from what the body gives and overwriting fields with
 * values worked out here. A location has its coordinates checked, a body without a media file to
 * look up passes nearly as it came, and a stored file is resolved to a path and probed for its
 * measures. A failed check returns at once with empty content and an error, so half-filled content
 * never leaves make().
 */
#include "MediaPushContent.h"

#include "AudioDurationProbe.h"
#include "JsonValues.h"
#include "MediaProbe.h"
#include "ServerText.h"
#include "StoredFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

enum Kind { kText = 0, kPicture = 3, kLocation = 4, kVoice = 5, kFile = 6, kVideo = 8 };

// Numbers travel as decimal text, as the client itself writes them.
QString decimal(double value) {
    // The six fixed places guarantee a point, which keeps a whole number's own zeros from being
    // cut: 10.000000 becomes 10, and 2.500000 becomes 2.5.
    return QString::number(value, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// The picture's size as shown (its EXIF turn applied); invalid when it is no picture.
QSize pictureSize(const QString& path) {
    QImageReader reader(path);
    QSize size = reader.size();
    // The flag is part of every transformation that swaps the sides, 270 degrees included: a
    // stored 4000 x 3000 with such a turn is told as 3000 x 4000.
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90)) {
        size.transpose();
    }
    return size;
}

std::optional<double> coordinate(const QJsonObject& body, const QJsonObject& content, const QString& key,
                                 double limit) {
    // The body's own field wins over the same one inside its content.
    QJsonValue value = body.contains(key) ? body.value(key) : content.value(key);
    // NAN as the default makes a missing or null value fail the isfinite test instead of passing
    // as 0, which is a real coordinate.
    const double number = value.isString() ? value.toString().toDouble() : value.toDouble(NAN);
    if (!std::isfinite(number) || std::abs(number) > limit) {
        return std::nullopt;
    }
    return number;
}

} // namespace

namespace MediaPushContent {

Result make(const QJsonObject& body, const QString& filesDir, const QUrl& baseUrl) {
    const int type = int(integer(body.value(str("type"))));
    // An object is kept with all its fields; anything else becomes the text of a new one, empty
    // when it is no string.
    QJsonObject content = body.value(str("content")).isObject()
                              ? body.value(str("content")).toObject()
                              : QJsonObject{{str("content"), body.value(str("content")).toString()}};
    content.insert(str("type"), type);
    if (type == kLocation) {
        const auto longitude = coordinate(body, content, str("longitude"), 180);
        const auto latitude = coordinate(body, content, str("latitude"), 90);
        if (!longitude || !latitude) {
            return {{}, str("a location needs longitude and latitude")};
        }
        content.insert(str("longitude"), decimal(*longitude));
        content.insert(str("latitude"), decimal(*latitude));
        if (body.contains(str("filename"))) {
            content.insert(str("filename"), body.value(str("filename")).toString());
        }
        return {content, {}};
    }
    const bool media = type == kPicture || type == kVoice || type == kFile || type == kVideo;
    // A media kind without "file" is let through too, so its address and measures are then
    // whatever the content itself carries.
    if (!media || !body.contains(str("file"))) {
        return {content, {}};
    }
    const QString name = StoredFiles::nameOf(filesDir, body.value(str("file")).toString());
    if (name.isEmpty()) {
        return {{}, str("file names no stored file")};
    }
    const QString path = StoredFiles::pathOf(filesDir, name);
    // The name is encoded as a single path segment: a "#" or "?" left in it would end the path
    // early.
    content.insert(str("url"),
                   baseUrl.toString() + str("/files/") + QString::fromUtf8(QUrl::toPercentEncoding(name)));
    content.insert(str("size"), QString::number(QFileInfo(path).size()));
    content.insert(str("filename"), body.value(str("filename")).toString(name));
    // A file may happen to be a picture and then gets its width and height; otherwise it goes
    // without them, while for a picture message that is an error.
    if (type == kPicture || type == kFile) {
        const QSize size = pictureSize(path);
        if (type == kPicture && !size.isValid()) {
            return {{}, str("file is no picture")};
        }
        if (size.isValid()) {
            content.insert(str("width"), QString::number(size.width()));
            content.insert(str("height"), QString::number(size.height()));
        }
    } else if (type == kVideo) {
        // FFmpeg reads a still picture as a one-frame clip; that is no video.
        const auto info = pictureSize(path).isValid() ? std::nullopt : MediaProbe::videoInfo(path);
        if (!info) {
            return {{}, str("file is no video")};
        }
        const QSize shown = MediaProbe::displaySize(*info);
        content.insert(str("width"), QString::number(shown.width()));
        content.insert(str("height"), QString::number(shown.height()));
        content.insert(str("duration"), decimal(info->seconds));
    } else {
        // Only a voice message gets here, the other three media kinds being taken above.
        const auto seconds = AudioDurationProbe::secondsOfFile(path);
        if (!seconds) {
            return {{}, str("file is no sound")};
        }
        content.insert(str("duration"), decimal(*seconds));
    }
    return {content, {}};
}

} // namespace MediaPushContent
