#pragma once

#include "RVPhotoItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Which picked pictures can be sent. A library picture is read whole when it is sent, so one
// larger than ImageDataType::kMaxPictureFileBytes, or one that cannot be read (gone, not a file,
// not answering), would only become a failed message: the done action leaves such pictures out
// and tells the user why. The files are looked at on a worker; the answer comes on the main
// thread, never inside the call.
class RVPhotoPickerSendCheck {
public:
    struct Result {
        QList<RVPhotoItemPtr> sendable; // in the order given
        QString refusal;                // why the others are left out; empty when none is
    };

    static void check(const QList<RVPhotoItemPtr>& items, std::function<void(const Result&)> completion);
    // Which were left out, by name: "1张图片大于64M（a.jpg），2张图片无法读取（b.png、c.png），未发送"
    // when others go, "…，无法发送" when nothing does; empty when none was left out. Past
    // kNamesShown names a reason lists the first ones and "等".
    [[nodiscard]] static QString refusalText(const QStringList& tooLarge, const QStringList& unreadable,
                                             int sendable);
    static constexpr int kNamesShown = 3;
};
