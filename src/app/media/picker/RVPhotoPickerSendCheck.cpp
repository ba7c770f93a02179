#include "RVPhotoPickerSendCheck.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "ImageDataType.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace {

enum class Verdict { Sendable, TooLarge, Unreadable };

// Opening it and reading a byte tells a file that cannot be read; its size, one too large.
Verdict verdictOf(const QString& path) {
    const BoundedFileRead::Result head = BoundedFileRead::head(path, 1);
    if (!head.ok()) {
        return Verdict::Unreadable;
    }
    return head.fileSize > ImageDataType::kMaxPictureFileBytes ? Verdict::TooLarge : Verdict::Sendable;
}

} // namespace

void RVPhotoPickerSendCheck::check(const QList<RVPhotoItemPtr>& items,
                                   std::function<void(const Result&)> completion) {
    // The library's pictures only: a video is exported, a cloud picture fetched, a camera picture
    // is a file of ours.
    QStringList paths;
    for (const RVPhotoItemPtr& item : items) {
        const bool libraryPicture = item->asset && !item->asset->isVideo() && !item->asset->cloudOnly &&
                                    item->filepath.isEmpty() && item->subType == RVPhotoItem::kSubTypePhoto;
        paths << (libraryPicture ? item->asset->filePath : QString());
    }
    // The items go on to the main thread, never released here: an item ends on the main thread.
    dispatch::globalAsync([items, paths, completion = std::move(completion)]() mutable {
        auto verdicts = std::make_shared<std::vector<Verdict>>();
        for (const QString& path : paths) {
            verdicts->push_back(path.isEmpty() ? Verdict::Sendable : verdictOf(path));
        }
        dispatch::mainAsync([items = std::move(items), verdicts, completion = std::move(completion)] {
            Result result;
            QStringList tooLarge;
            QStringList unreadable;
            for (qsizetype i = 0; i < items.size(); ++i) {
                switch ((*verdicts)[size_t(i)]) {
                case Verdict::Sendable:
                    result.sendable.append(items[i]);
                    break;
                case Verdict::TooLarge:
                    tooLarge << items[i]->asset->fileName;
                    break;
                case Verdict::Unreadable:
                    unreadable << items[i]->asset->fileName;
                    break;
                }
            }
            result.refusal = refusalText(tooLarge, unreadable, int(result.sendable.size()));
            completion(result);
        });
    });
}

namespace {

// "（a.jpg、b.png）", the first few and "等" past them.
QString namesOf(const QStringList& names) {
    const int shown = RVPhotoPickerSendCheck::kNamesShown;
    return QStringLiteral("（%1%2）")
        .arg(names.mid(0, shown).join(QStringLiteral("、")),
             names.size() > shown ? QStringLiteral("等") : QString());
}

} // namespace

QString RVPhotoPickerSendCheck::refusalText(const QStringList& tooLarge, const QStringList& unreadable,
                                            int sendable) {
    QStringList reasons;
    if (!tooLarge.isEmpty()) {
        reasons << QStringLiteral("%1张图片大于%2M")
                           .arg(tooLarge.size())
                           .arg(ImageDataType::kMaxPictureFileBytes / (1024 * 1024)) +
                       namesOf(tooLarge);
    }
    if (!unreadable.isEmpty()) {
        reasons << QStringLiteral("%1张图片无法读取").arg(unreadable.size()) + namesOf(unreadable);
    }
    if (reasons.isEmpty()) {
        return {};
    }
    // When others go, only those counted were not sent; else nothing was.
    return reasons.join(QStringLiteral("，")) +
           (sendable > 0 ? QStringLiteral("，未发送") : QStringLiteral("，无法发送"));
}
