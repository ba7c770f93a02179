/*
 * Lays a file message out as a card with an icon, name, size and state text, and adds an upload
 * bar while the file is in flight. Each configure fills the texts, picks the icon or starts a
 * thumbnail load, resets the layout, and applies the send state last. A thumbnail load is tracked
 * by a ticket, where 0 means none under way, and by a flag that tells whether a tap still has
 * something to fetch. The bar is built on demand and deleted when the upload ends or the row is
 * reused, so its progress starts afresh for each upload.
 */
#include "WQMessageOfFileCell.h"

#include "ConstraintMaker.h"
#include "RVChatCache.h"
#include "RVFileTypeHelper.h"
#include "RVMessageItem.h"
#include "UIImageView.h"
#include "WQMediaSendState.h"
#include "WQMessageUtility.h"
#include "WQStretchableImageView.h"
#include "WQTableViewCellUtility.h"
#include "WQUploadProgressView.h"
#include "WidgetColors.h"

#include <QLabel>

#include <utility>

namespace {

using namespace WQMediaSendState;

const QColor kGrey(170, 170, 170);
const QColor kThumbnailPlaceholder(248, 248, 248);
constexpr int kIconSize = 44;
// The icon is 44 wide and starts at 9 in my bubble or 12 in someone else's, so it ends at 53 or
// 56. Text from 58 on clears it on both sides.
constexpr int kTextLeft = 58;

QImage solidImage(const QColor& color) {
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace

WQMessageOfFileCell::WQMessageOfFileCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                         QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent),
      m_uploadState(contentView(), messageBackgroudView()) {
    QWidget* bubble = messageBackgroudView();
    m_typeImageView = new UIImageView(bubble);
    m_typeImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_typeImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel = makeLabel(bubble, 12, Qt::black);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_sizeLabel = makeLabel(bubble, 12, kGrey);
    m_sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusLabel = makeLabel(bubble, 11, kGrey);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events pass through the labels, as through the icon, to the bubble beneath, so a press
    // anywhere on the card reaches the bubble.
    for (QLabel* label : {m_titleLabel, m_sizeLabel, m_statusLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    makeConstraints(m_titleLabel, [](ConstraintMaker& make) {
        make.left().equalToSuperview().offset(kTextLeft);
        make.top().equalToSuperview().offset(8);
        make.size().equalTo(QSize(126, 20));
    });
    makeConstraints(m_sizeLabel, [](ConstraintMaker& make) {
        make.left().equalToSuperview().offset(kTextLeft);
        make.bottom().equalToSuperview().offset(-8);
        make.size().equalTo(QSize(70, 20));
    });
    makeConstraints(m_statusLabel, [](ConstraintMaker& make) {
        make.size().equalTo(QSize(49, 20));
        make.bottom().equalToSuperview().offset(-8);
        make.right().equalToSuperview().offset(-15);
    });
}

QWidget* WQMessageOfFileCell::messageOfImageCellImageView() {
    return m_typeImageView;
}

// A null message ends the work after the base class has taken it, leaving the card's own views as
// they were. The helpers below read the message from the base class, so the base call has to come
// first.
void WQMessageOfFileCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                 qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    const quint32 fileType = RVFileTypeHelper::matchFiletypeWithName(message->filename);
    configIcon(fileType);
    // One line, cut off at the end.
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(message->filename, Qt::ElideRight, 126));
    m_sizeLabel->setText(WQTableViewCellUtility::translateDisplayFileSize(message->filesize));
    // A picture file shows no state text here; an upload can still write its percent into this
    // label through setProgress.
    m_statusLabel->setText(fileType == RVFileTypeHelper::kPicture
                               ? QString()
                               : WQTableViewCellUtility::backtrackFileSendState(*message));
    layoutBubble();
    layoutIcon(0);
    const bool mine = isMyMessage();
    // The row may have shown a message from the other side before, so the right margin is rebuilt
    // for each message: 15 for mine, 12 for someone else's.
    remakeConstraints(m_statusLabel, [mine](ConstraintMaker& make) {
        make.size().equalTo(QSize(49, 20));
        make.bottom().equalToSuperview().offset(-8);
        make.right().equalToSuperview().offset(mine ? -15 : -12);
    });
    setBubbleAccessibleName(QStringLiteral("文件 %1 %2").arg(message->filename, m_sizeLabel->text()));
    // This comes after layoutIcon(0), because showing an upload can lift the icon by 3 and a later
    // reset would undo that.
    configMessageStatus();
}

// Sets the icon from the file type, or for a picture file from the display cache, and only then
// turns to loadThumbnail. The message must not be null here; the caller has checked it.
void WQMessageOfFileCell::configIcon(quint32 fileType) {
    const Message& m = message();
    // Withdraws the fetch made for the row's previous message and zeroes the ticket in one step,
    // so a late answer cannot put that picture on this message.
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_thumbnailTicket, 0));
    // True means a tap has nothing left to fetch. It holds for type icons and cached pictures;
    // loadThumbnail turns it false while a picture is still awaited.
    m_thumbnailShown = true;
    if (fileType != RVFileTypeHelper::kPicture) {
        m_typeImageView->cancelCurrentImageLoad();
        m_typeImageView->setImage(RVFileTypeHelper::matchImageWithFiletype(fileType));
        return;
    }
    const QImage cached = RVChatCache::shared().imageCacheWithMessage(*m);
    if (!cached.isNull()) {
        m_typeImageView->cancelCurrentImageLoad();
        m_typeImageView->setImage(cached);
        RVChatCache::shared().setThumbnailForCell(m->guid, cached);
        return;
    }
    loadThumbnail(false);
}

// Uses the kept file of the reduced address if there is one; otherwise shows a plain square and
// asks the fetcher, passing on whether a person tapped.
void WQMessageOfFileCell::loadThumbnail(bool tapped) {
    const Message& m = message();
    const QUrl url(WQMessageUtility::resizeImageSizeWithImageUrl(m->fileurl, 1));
    if (WQMediaPreviewFetcher::isKept(url)) {
        showThumbnail(url);
        return;
    }
    m_typeImageView->cancelCurrentImageLoad();
    m_typeImageView->setImage(solidImage(kThumbnailPlaceholder));
    m_thumbnailShown = false;
    m_thumbnailTicket = WQMediaPreviewFetcher::shared().fetch(
        url, WQMediaPreviewFetcher::Kind::Thumbnail, m->filesize, tapped, this,
        [this, url](WQMediaPreviewFetcher::Outcome outcome) {
            // With the ticket back at 0 and the shown flag still false after any other outcome, a
            // later tap may ask again.
            m_thumbnailTicket = 0;
            if (outcome == WQMediaPreviewFetcher::Outcome::Kept) {
                showThumbnail(url);
            }
        });
}

void WQMessageOfFileCell::showThumbnail(const QUrl& url) {
    m_thumbnailShown = true;
    // The guid is captured by value, since the row may hold another message by the time the image
    // is read; the thumbnail is then still filed under the right one.
    m_typeImageView->setImageWithFile(
        WQMediaPreviewFetcher::cachePath(url), solidImage(kThumbnailPlaceholder),
        [guid = message()->guid](const QImage& image, const QString&, const QUrl&) {
            if (!image.isNull()) {
                RVChatCache::shared().setThumbnailForCell(guid, image);
            }
        });
}

// Acts only when a thumbnail is missing and no fetch is running, so repeated taps do not start a
// second one.
void WQMessageOfFileCell::loadPreviewOnTap() {
    if (message() && !m_thumbnailShown && m_thumbnailTicket == 0) {
        loadThumbnail(true);
    }
}

void WQMessageOfFileCell::layoutBubble() {
    layoutBubbleBesideAvatar(kBubbleWidth);
}

void WQMessageOfFileCell::layoutIcon(int lift) {
    m_iconLift = lift;
    const bool mine = isMyMessage();
    remakeConstraints(m_typeImageView, [mine, lift](ConstraintMaker& make) {
        make.size().equalTo(QSize(kIconSize, kIconSize));
        // The offset is negative because y grows downward: a lift of 3 puts the icon's centre 3
        // above the bubble's.
        make.centerY().equalToSuperview().offset(-lift);
        make.left().equalToSuperview().offset(mine ? 9 : 12);
    });
}

WQUploadProgressView* WQMessageOfFileCell::uploadProgressView() {
    if (!m_uploadProgressView) {
        m_uploadProgressView = new WQUploadProgressView(messageBackgroudView());
        makeConstraints(m_uploadProgressView, [this](ConstraintMaker& make) {
            make.left().equalTo(m_typeImageView, ConstraintAttribute::Left);
            make.right().equalTo(m_statusLabel, ConstraintAttribute::Right);
            make.bottom().equalToSuperview().offset(-5);
            make.height().equalTo(2);
        });
    }
    return m_uploadProgressView;
}

// The icon is lowered only if there was a bar to remove.
void WQMessageOfFileCell::removeProgressView() {
    if (m_uploadProgressView) {
        delete m_uploadProgressView;
        m_uploadProgressView = nullptr;
        layoutIcon(0);
    }
}

void WQMessageOfFileCell::configMessageStatus() {
    const Message& m = message();
    if (!m) {
        return;
    }
    if (!isInFlight(*m)) {
        m_uploadState.removeLabel();
        removeProgressView();
        return;
    }
    m_uploadState.show(
        *m, [this](double progress) { setProgress(progress, false); }, [this] { layoutIcon(3); });
    uploadProgressView()->show();
}

void WQMessageOfFileCell::setProgress(double progress, bool animated) {
    // With a bar, a value equal to or below the shown one is dropped: at 0.5, a report of 0.4
    // changes nothing. Without a bar, 0 or less does not create one.
    if (m_uploadProgressView ? m_uploadProgressView->progress() >= float(progress) : progress <= 0) {
        return;
    }
    uploadProgressView()->setProgress(float(progress), animated);
    const Message& m = message();
    // The percent replaces the state text only while the message has no file address yet; 0.456
    // reads as 46%.
    if (m && m->fileurl.isEmpty()) {
        // A large file takes minutes to go up: how far it is, not only that it goes.
        m_statusLabel->setText(QStringLiteral("%1%").arg(qRound(progress * 100)));
    }
}

void WQMessageOfFileCell::prepareForReuse() {
    WQBaseMessageCell::prepareForReuse();
    m_typeImageView->cancelCurrentImageLoad();
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_thumbnailTicket, 0));
    m_typeImageView->setImage({});
    // The bar is deleted without resetting the icon's lift, which the next configure does through
    // layoutIcon(0).
    delete m_uploadProgressView;
    m_uploadProgressView = nullptr;
}
