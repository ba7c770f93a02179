#pragma once

#include "RVPhotoItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Which picked pictures and videos can be sent. A library picture is read whole and decoded when
// it is sent, and a video transcoded, so a picture larger than ImageDataType::kMaxPictureFileBytes,
// or a picture or video that cannot be read (gone, not a file, not answering, bytes that decode to
// nothing) would only become a failed message: the done action leaves such items out and tells
// the user why. The files are looked at on a worker; the answer comes on the main thread, never
// inside the call.
class RVPhotoPickerSendCheck {
public:
    struct Result {
        QList<RVPhotoItemPtr> sendable; // in the order given
        QString refusal;                // why the others are left out; empty when none is
    };
    // The names of the items left out, by reason.
    struct LeftOut {
        QStringList tooLarge;
        QStringList unreadablePictures;
        QStringList unreadableVideos;
    };

    static void check(const QList<RVPhotoItemPtr>& items, std::function<void(const Result&)> completion);
    // Which were left out, by name: "1张图片大于64M（a.jpg），2张图片无法读取（b.png、c.png），未发送"
    // when others go, "…，无法发送" when nothing does; empty when none was left out. Past
    // kNamesShown names a reason lists the first ones and "等".
    [[nodiscard]] static QString refusalText(const LeftOut& leftOut, int sendable);
    static constexpr int kNamesShown = 3;
};
