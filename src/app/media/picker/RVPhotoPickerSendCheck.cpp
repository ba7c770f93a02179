#include "RVPhotoPickerSendCheck.h"

#include "BoundedFileRead.h"
#include "Dispatch.h"
#include "ImageDataType.h"
#include "ThumbnailCache.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace {

enum class Verdict { Sendable, TooLarge, Unreadable };

// The side of the picture a check decodes: enough to tell one that decodes, at little cost.
constexpr int kCheckedSide = 64;

// Opening it and reading a byte tells a file that cannot be read; a picture's size, one too
// large; a small decode (a video's first picture), bytes that are no picture or video (cut
// short, broken), which the send could not read either.
Verdict verdictOf(const PhotoAsset& asset) {
    const BoundedFileRead::Result head = BoundedFileRead::head(asset.filePath, 1);
    if (!head.ok()) {
        return Verdict::Unreadable;
    }
    if (!asset.isVideo() && head.fileSize > ImageDataType::kMaxPictureFileBytes) {
        return Verdict::TooLarge;
    }
    return ThumbnailCache::decode(asset, QSize(kCheckedSide, kCheckedSide)).isNull() ? Verdict::Unreadable
                                                                                     : Verdict::Sendable;
}

} // namespace

void RVPhotoPickerSendCheck::check(const QList<RVPhotoItemPtr>& items,
                                   std::function<void(const Result&)> completion) {
    // The library's own files only: a cloud item is fetched, a camera item is a file of ours.
    std::vector<std::optional<PhotoAsset>> files;
    for (const RVPhotoItemPtr& item : items) {
        const bool libraryFile = item->asset && !item->asset->cloudOnly && item->filepath.isEmpty();
        files.push_back(libraryFile ? std::optional<PhotoAsset>(*item->asset) : std::nullopt);
    }
    // The items go on to the main thread, never released here: an item ends on the main thread.
    dispatch::globalAsync([items, files = std::move(files), completion = std::move(completion)]() mutable {
        auto verdicts = std::make_shared<std::vector<Verdict>>();
        for (const std::optional<PhotoAsset>& file : files) {
            verdicts->push_back(file ? verdictOf(*file) : Verdict::Sendable);
        }
        dispatch::mainAsync([items = std::move(items), verdicts, completion = std::move(completion)] {
            Result result;
            LeftOut leftOut;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const std::optional<PhotoAsset>& asset = items[i]->asset;
                switch ((*verdicts)[size_t(i)]) {
                case Verdict::Sendable:
                    result.sendable.append(items[i]);
                    break;
                case Verdict::TooLarge:
                    leftOut.tooLarge << asset->fileName;
                    break;
                case Verdict::Unreadable:
                    (asset->isVideo() ? leftOut.unreadableVideos : leftOut.unreadablePictures)
                        << asset->fileName;
                    break;
                }
            }
            result.refusal = refusalText(leftOut, int(result.sendable.size()));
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

QString RVPhotoPickerSendCheck::refusalText(const LeftOut& leftOut, int sendable) {
    QStringList reasons;
    if (!leftOut.tooLarge.isEmpty()) {
        reasons << QStringLiteral("%1张图片大于%2M")
                           .arg(leftOut.tooLarge.size())
                           .arg(ImageDataType::kMaxPictureFileBytes / (1024 * 1024)) +
                       namesOf(leftOut.tooLarge);
    }
    if (!leftOut.unreadablePictures.isEmpty()) {
        reasons << QStringLiteral("%1张图片无法读取").arg(leftOut.unreadablePictures.size()) +
                       namesOf(leftOut.unreadablePictures);
    }
    if (!leftOut.unreadableVideos.isEmpty()) {
        reasons << QStringLiteral("%1个视频无法读取").arg(leftOut.unreadableVideos.size()) +
                       namesOf(leftOut.unreadableVideos);
    }
    if (reasons.isEmpty()) {
        return {};
    }
    // When others go, only those counted were not sent; else nothing was.
    return reasons.join(QStringLiteral("，")) +
           (sendable > 0 ? QStringLiteral("，未发送") : QStringLiteral("，无法发送"));
}
