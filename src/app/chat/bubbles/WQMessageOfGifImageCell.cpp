/*
 * Shows a GIF message by trying its sources in order: the message's own local file, a saved copy
 * in the user's image directory, then the network. The base picture row drives it by calling the
 * overridden load method on each configure and on each tap. Saved and downloaded files go to the
 * animated view, and both end in the base class's shared finish step, which stops the spinner or
 * offers a retry.
 */
#include "WQMessageOfGifImageCell.h"

#include "AnimatedImage.h"
#include "AnimatedImageView.h"
#include "ImageLoader.h"
#include "RVChatCache.h"
#include "RVFileManagerHelper.h"
#include "RVMessageItem.h"
#include "UIActivityIndicatorView.h"

#include <QFile>

WQMessageOfGifImageCell::WQMessageOfGifImageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                                 QWidget* parent)
    : WQMessageOfImageCell(new AnimatedImageView, style, reuseIdentifier, parent) {
    msgImageView()->setBackgroundColor(Qt::transparent);
    msgImageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
}

// The cast holds because the constructor hands the base class an AnimatedImageView, and the base
// keeps that same view for the row's life.
AnimatedImageView* WQMessageOfGifImageCell::gifImageView() const {
    return static_cast<AnimatedImageView*>(msgImageView());
}

QString WQMessageOfGifImageCell::networkURLForMessage(const RVMessageItem& message) {
    const QString saved = RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(message.filename);
    if (!message.filename.isEmpty() && RVFileManagerHelper::existsItemAtPath(saved)) {
        return QUrl::fromLocalFile(saved).toString();
    }
    // At 1048576 bytes or more the message chooses the address, given a check of what the disk
    // cache holds; at 1048575 the whole file's address is used.
    if (message.filesize >= kPreviewFromBytes) {
        return message.sdCacheURL([](const QString& candidate) {
            return ImageLoader::shared().diskImageExistsForURL(QUrl(candidate));
        });
    }
    return message.fileurl;
}

// Returns false only when there is no local file. If the file exists but does not decode as a GIF,
// the still image stays and the result is true, so no network load follows.
bool WQMessageOfGifImageCell::showLocalFile() {
    const Message& m = message();
    const QString path = m->filepath();
    if (path.isEmpty() || !RVFileManagerHelper::existsItemAtPath(path)) {
        return false;
    }
    AnimatedImageView* view = gifImageView();
    view->cancelAnimatedImageLoad();
    stopLoadIndicator();
    const QImage still = RVChatCache::shared().imageCacheWithMessage(*m);
    QFile file(path);
    const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    auto animated = AnimatedImage::animatedImageWithGIFData(data);
    // The old animation is cleared before the still is set, and the new one is set last, so the
    // still stands in only when the GIF is not valid.
    view->setAnimatedImage(nullptr);
    view->setImage(still);
    RVChatCache::shared().setThumbnailForCell(m->guid, still);
    if (animated && animated->isValid()) {
        view->setAnimatedImage(animated);
    }
    return true;
}

void WQMessageOfGifImageCell::loadImageViewContent(bool tapped) {
    const Message& m = message();
    if (!m) {
        return;
    }
    // Any earlier fetch is withdrawn first, so its answer cannot replace what is shown next,
    // whichever source is used.
    cancelNetworkPicture();
    if (showLocalFile()) {
        return;
    }
    const QString guid = m->guid;
    // Shared by the saved copy and the network file. It holds the guid by value, so the thumbnail
    // is filed under the message the load began for.
    auto loaded = [this, guid](const QImage& image, const QString& error, const QUrl&) {
        const bool shown = !image.isNull() && error.isEmpty();
        if (shown) {
            RVChatCache::shared().setThumbnailForCell(guid, image);
        }
        finishNetworkLoad(shown, error);
    };
    // Only the saved copy is read from the disk; the message's own address must be http(s).
    const QString saved = RVFileManagerHelper::imageDirectoryPathOfCurrentUserWithFilename(m->filename);
    if (!m->filename.isEmpty() && RVFileManagerHelper::existsItemAtPath(saved)) {
        startLoadIndicator();
        gifImageView()->setAnimatedImageWithFile(saved, {}, loaded);
        return;
    }
    // The previous animation is stopped here, because the base class's network load clears only
    // the still picture.
    gifImageView()->cancelAnimatedImageLoad();
    gifImageView()->setAnimatedImage(nullptr);
    loadNetworkPicture(
        QUrl(networkURLForMessage(*m)), m->filesize, tapped,
        [this, loaded](const QString& path) { gifImageView()->setAnimatedImageWithFile(path, {}, loaded); });
}

void WQMessageOfGifImageCell::prepareForReuse() {
    WQMessageOfImageCell::prepareForReuse();
    // The base class cancels the still image's load; the animated load and its frames belong to
    // this row and are dropped here.
    gifImageView()->cancelAnimatedImageLoad();
    gifImageView()->setAnimatedImage(nullptr);
    if (UIActivityIndicatorView* indicator = loadIndicatorViewIfMade()) {
        indicator->stopAnimating();
    }
}
