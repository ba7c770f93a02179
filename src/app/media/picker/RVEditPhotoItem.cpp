/*
 * Turns an edited picture into a stored PNG with its details, and hands those details on as picked
 * media. The picture is encoded once, and both the file and editSize come from those bytes, so the
 * size is set even when writing fails.
 */
#include "RVEditPhotoItem.h"

#include "RVPhotoPickerHelper.h"

#include <QBuffer>

std::shared_ptr<RVEditPhotoItem> RVEditPhotoItem::factoryEditImageModel(const QImage& image) {
    auto item = std::make_shared<RVEditPhotoItem>();
    item->editImage = image;
    item->editName = RVPhotoPickerHelper::createHashName(QStringLiteral("editIMG.PNG"));
    const QByteArray data = RVPhotoPickerHelper::pngData(image);
    item->editPath = RVPhotoPickerHelper::saveImageData(data, item->editName);
    item->editWidth = image.width();
    item->editHeight = image.height();
    item->editSize = data.size();
    return item;
}

RVPickedMedia RVEditPhotoItem::pickedMedia() const {
    RVPickedMedia media;
    media.filename = editName;
    media.filepath = editPath;
    media.filesize = editSize;
    media.imageSize = QSizeF(editWidth, editHeight);
    return media;
}
