/*
 * Shows a picture message and, while it is being sent, its upload progress. Configuring sizes the
 * bubble, loads the picture from the display cache or through the preview fetcher, then applies
 * the send state. Each network load holds a ticket that is withdrawn before the next load or on
 * reuse, and ends in one finish step that stops the spinner or shows the retry label. Upload
 * progress keeps two counts, the percent shown and the percent aimed at, and a timer moves the
 * first toward the second. The overlay views are created when first needed and deleted on reuse.
 */
#include "WQMessageOfImageCell.h"

#include "ConstraintMaker.h"
#include "ImageLoader.h"
#include "RVChatCache.h"
#include "RVMessageItem.h"
#include "RVSafeTimer.h"
#include "UIAccessibility.h"
#include "UIActivityIndicatorView.h"
#include "UIImageView.h"
#include "UITapGestureRecognizer.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "WQMediaSendState.h"
#include "WQMessageUtility.h"
#include "WQStretchableImageView.h"
#include "WidgetColors.h"

#include <QLabel>

#include <algorithm>
#include <utility>

namespace {

using namespace WQMediaSendState;

// The system group-table background, as the load-failed text colour.
const QColor kLoadFailColor(0xEF, 0xEF, 0xF4);
constexpr double kPictureCornerRadius = 12.5;

} // namespace

// Hands a plain image view to the protected constructor, which does the shared setup. The white
// background and rounded corners are set only here, so a subclass that brings its own view does
// not get them.
WQMessageOfImageCell::WQMessageOfImageCell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                           QWidget* parent)
    : WQMessageOfImageCell(new UIImageView, style, reuseIdentifier, parent) {
    m_msgImageView->setBackgroundColor(Qt::white);
    m_msgImageView->setCornerRadius(kPictureCornerRadius);
    m_msgImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
}

WQMessageOfImageCell::WQMessageOfImageCell(UIImageView* pictureView, UITableViewCellStyle style,
                                           const QString& reuseIdentifier, QWidget* parent)
    : WQBaseMessageCell(style, reuseIdentifier, parent), m_msgImageView(pictureView),
      m_uploadState(contentView(), messageBackgroudView()) {
    commonInit();
}

WQMessageOfImageCell::~WQMessageOfImageCell() = default;

void WQMessageOfImageCell::commonInit() {
    // The bubble becomes the picture view's parent and so its owner in Qt; the explicit show is
    // needed because setParent hides a widget.
    m_msgImageView->setParent(messageBackgroudView());
    m_msgImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_msgImageView->show();
}

QWidget* WQMessageOfImageCell::messageOfImageCellImageView() {
    return m_msgImageView;
}

int WQMessageOfImageCell::pictureWidth() const {
    // The size rule returns a list whose first entry is the width; an empty list gives 0. The
    // message must not be null.
    return int(WQMessageUtility::calculateCellVideoSizeWithMessage(*message()).value(0).toFloat());
}

void WQMessageOfImageCell::configChateMessageCell(const Message& message, const IndexPath& msgIndexPath,
                                                  qint64 chatType, bool isEditing) {
    WQBaseMessageCell::configChateMessageCell(message, msgIndexPath, chatType, isEditing);
    if (!message) {
        return;
    }
    // The picture fills the bubble, so any bubble art is cleared before layout.
    messageBackgroudView()->clearImages();
    const int width = pictureWidth();
    layoutPictureBubble(m_msgImageView, width);
    setBubbleAccessibleName(message->filename.toLower().endsWith(QLatin1String(".gif"))
                                ? QStringLiteral("动图")
                                : QStringLiteral("图片"));
    // This call is virtual, so a subclass supplies its own way of loading. False marks it as not
    // asked for by a person.
    loadImageViewContent(false);
    configMessageStatus();
}

// A display-cache hit ends the search at once, without the fetcher or the spinner. Otherwise the
// message picks an address, given a check of which candidates the disk cache holds, and
// loadNetworkPicture takes over.
void WQMessageOfImageCell::loadImageViewContent(bool tapped) {
    const Message& m = message();
    if (!m) {
        return;
    }
    const QImage cached = RVChatCache::shared().imageCacheWithMessage(*m);
    if (!cached.isNull()) {
        // A load started for this row's previous message must not replace the picture, and
        // its spinner must not outlive it.
        m_msgImageView->cancelCurrentImageLoad();
        cancelNetworkPicture();
        stopLoadIndicator();
        m_msgImageView->setImage(cached);
        RVChatCache::shared().setThumbnailForCell(m->guid, cached);
        return;
    }
    const QString url = m->sdCacheURL([](const QString& candidate) {
        return ImageLoader::shared().diskImageExistsForURL(QUrl(candidate));
    });
    const QString guid = m->guid;
    loadNetworkPicture(QUrl(url), m->filesize, tapped, [this, guid](const QString& path) {
        m_msgImageView->setImageWithFile(
            path, {}, [this, guid](const QImage& image, const QString& error, const QUrl&) {
                // An image counts as loaded only if it is not null and no error came with it;
                // anything else leads to the retry label.
                const bool loaded = !image.isNull() && error.isEmpty();
                if (loaded) {
                    RVChatCache::shared().setThumbnailForCell(guid, image);
                }
                finishNetworkLoad(loaded, error);
            });
    });
}

// Goes straight to the show callback when the file is already kept. Otherwise it empties the view,
// starts the spinner and waits for the fetcher's answer.
void WQMessageOfImageCell::loadNetworkPicture(const QUrl& url, qint64 statedSize, bool tapped,
                                              std::function<void(const QString& path)> show) {
    cancelNetworkPicture();
    // Set after cancelNetworkPicture, which resets it to false; the other way round, a tapped load
    // would lose its error message.
    m_pictureTapped = tapped;
    if (WQMediaPreviewFetcher::isKept(url)) {
        show(WQMediaPreviewFetcher::cachePath(url));
        return;
    }
    m_msgImageView->cancelCurrentImageLoad();
    m_msgImageView->setImage({});
    startLoadIndicator();
    m_pictureTicket = WQMediaPreviewFetcher::shared().fetch(
        url, WQMediaPreviewFetcher::Kind::Thumbnail, statedSize, tapped, this,
        [this, url, statedSize, show = std::move(show)](WQMediaPreviewFetcher::Outcome outcome) {
            // The fetch is over, so its ticket is cleared before anything else and no later cancel
            // uses it.
            m_pictureTicket = 0;
            if (outcome == WQMediaPreviewFetcher::Outcome::Kept) {
                show(WQMediaPreviewFetcher::cachePath(url));
                return;
            }
            // Every outcome but Kept ends here, with the fetcher's reason for this address and
            // stated size.
            finishNetworkLoad(false, WQMediaPreviewFetcher::shared().stopReason(url, statedSize));
        });
}

void WQMessageOfImageCell::cancelNetworkPicture() {
    // The ticket is zeroed as it is handed over, so a second cancel passes 0, the value for no
    // fetch.
    WQMediaPreviewFetcher::shared().cancel(std::exchange(m_pictureTicket, 0));
    m_pictureTapped = false;
}

// A visible retry label is the sign that something waits for a tap; without it the tap does
// nothing, so a load under way is not restarted.
void WQMessageOfImageCell::loadPreviewOnTap() {
    if (m_loadFailLabel && m_loadFailLabel->isVisible()) {
        didTapLoadFailLabel();
    }
}

void WQMessageOfImageCell::startLoadIndicator() {
    UIActivityIndicatorView* indicator = loadIndicatorView();
    indicator->show();
    indicator->startAnimating();
}

void WQMessageOfImageCell::stopLoadIndicator() {
    if (m_loadIndicatorView) {
        m_loadIndicatorView->stopAnimating();
    }
}

// A success only stops the spinner. A failure shows the retry label and puts the reason in its
// accessible description, empty or not.
void WQMessageOfImageCell::finishNetworkLoad(bool loaded, const QString& why) {
    stopLoadIndicator();
    if (loaded) {
        return;
    }
    QLabel* label = loadFailLabel();
    label->setAccessibleDescription(why);
    label->show();
    // Loads that start by themselves fail quietly; only a tapped one with a reason raises a
    // message over the window.
    if (m_pictureTapped && !why.isEmpty()) {
        rv_showError(window(), why, kLongErrorDuration);
    }
}

UIActivityIndicatorView* WQMessageOfImageCell::loadIndicatorView() {
    if (!m_loadIndicatorView) {
        m_loadIndicatorView = new UIActivityIndicatorView(UIActivityIndicatorViewStyle::Gray, m_msgImageView);
        m_loadIndicatorView->setHidesWhenStopped(true);
        m_loadIndicatorView->setGeometry(0, 0, 20, 20);
        makeConstraints(m_loadIndicatorView, [](ConstraintMaker& make) {
            make.size().equalTo(QSize(20, 20));
            make.center().equalToSuperview();
        });
    }
    return m_loadIndicatorView;
}

// Built on first use and raised on each one, so it lies above the picture. A tap and the
// accessibility action lead to the same handler.
QLabel* WQMessageOfImageCell::loadFailLabel() {
    if (!m_loadFailLabel) {
        m_loadFailLabel = makeLabel(messageBackgroudView(), 10, kLoadFailColor);
        m_loadFailLabel->setText(QStringLiteral("点击加载"));
        m_loadFailLabel->setAlignment(Qt::AlignCenter);
        auto* tap = new UITapGestureRecognizer([this](UIGestureRecognizer*) { didTapLoadFailLabel(); });
        addGestureRecognizer(m_loadFailLabel, tap);
        UIAccessibility::setRole(m_loadFailLabel, QAccessible::Button, [this] { didTapLoadFailLabel(); });
        m_loadFailLabel->setAccessibleName(QStringLiteral("点击加载"));
        // The side is read only when the label is made. That suffices because prepareForReuse
        // deletes the label, and the next message builds its own with the right margins.
        const bool mine = isMyMessage();
        makeConstraints(m_loadFailLabel, [mine](ConstraintMaker& make) {
            make.top().equalToSuperview();
            make.bottom().equalToSuperview();
            make.left().equalToSuperview().offset(mine ? 0 : 6);
            make.right().equalToSuperview().offset(mine ? -6 : 0);
        });
    }
    m_loadFailLabel->raise();
    return m_loadFailLabel;
}

// The label is hidden before the reload, since the reload may fail again and show it anew.
void WQMessageOfImageCell::didTapLoadFailLabel() {
    if (m_loadFailLabel) {
        m_loadFailLabel->hide();
    }
    loadImageViewContent(true);
}

QLabel* WQMessageOfImageCell::progressLabel() {
    if (!m_progressLabel) {
        m_progressLabel = makeLabel(m_msgImageView, 17, Qt::white);
        m_progressLabel->setAlignment(Qt::AlignCenter);
        makeConstraints(m_progressLabel, [](ConstraintMaker& make) {
            make.center().equalToSuperview();
            make.height().equalTo(20);
            make.width().lessThanOrEqualTo(40);
        });
    }
    return m_progressLabel;
}

QWidget* WQMessageOfImageCell::progressShadowView() {
    if (!m_progressShadowView) {
        // The label is made first, so the shadow lies above it.
        progressLabel();
        m_progressShadowView = new QWidget(m_msgImageView);
        m_progressShadowView->setAttribute(Qt::WA_TransparentForMouseEvents);
        UIView::setBackgroundColor(m_progressShadowView, QColor(0, 0, 0, 128));
        // At 0 percent the factor is 1, so a new shadow covers the whole picture.
        layoutShadow(0);
    }
    return m_progressShadowView;
}

// The uncovered part grows with the percent: 30 gives 0.7 and 100 gives 0. Anything above 100 is
// held at 0, so the height cannot turn negative.
float WQMessageOfImageCell::shadowFactor(int percentCount) {
    const float factor = float(100 - percentCount) / 100.0f;
    return std::max(factor, 0.0f);
}

// The shadow is pinned to the top, left and right, so a smaller factor pulls its lower edge up. It
// must already exist; callers make it through progressShadowView.
void WQMessageOfImageCell::layoutShadow(int percent) {
    const double factor = shadowFactor(percent);
    remakeConstraints(m_progressShadowView, [factor](ConstraintMaker& make) {
        make.left().equalToSuperview();
        make.top().equalToSuperview();
        make.right().equalToSuperview();
        make.height().equalToSuperview().multipliedBy(factor);
    });
}

void WQMessageOfImageCell::showPercent(int percent) {
    progressLabel()->setText(QStringLiteral("%1%").arg(percent));
    layoutShadow(percent);
}

void WQMessageOfImageCell::configMessageStatus() {
    const Message& m = message();
    if (!m) {
        return;
    }
    // Any state but Sending and Queued clears the upload views and both counts, so a later upload
    // starts from nothing.
    if (m->status != Sending && m->status != Queued) {
        removeUploadElements();
        return;
    }
    // Two callbacks go to the shared upload state: one applies a progress value without animation,
    // the other builds the shadow and the percent label.
    m_uploadState.show(
        *m, [this](double progress) { setProgress(progress, false); },
        [this, m] {
            QLabel* label = progressLabel();
            label->setText(QStringLiteral("0%"));
            // A queued picture shows its shadow without a percent: its upload has not begun.
            label->setVisible(m->status == Sending);
            progressShadowView()->show();
            label->raise();
            m_progressShadowView->raise();
        });
}

void WQMessageOfImageCell::setProgress(double progress, bool animated) {
    // Truncated as the percent is shown; what passes 100 % stops there.
    const int percent = std::min(int(progress * 100), 100);
    // A percent at or below the shown one is dropped: with 45 shown, 0.459 truncates to 45 and
    // changes nothing. Zero is let through, so the count can be set back to the start.
    if (percent != 0 && m_currentPercentCount >= percent) {
        return;
    }
    progressLabel()->show();
    progressShadowView()->show();
    if (animated) {
        // An animated report only moves the target; the timer does the climbing. Assigning a new
        // timer destroys the previous one, so two never run together. From 40 to 50 takes ten
        // steps, about 160 ms.
        m_setToPercentCount = percent;
        m_shadowAnimationTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
            kShadowStepSeconds, this, [this](const QVariant&) { updateShadowViewHeightContraint(); }, {},
            true);
        return;
    }
    m_currentPercentCount = percent;
    showPercent(percent);
}

void WQMessageOfImageCell::updateShadowViewHeightContraint() {
    // Once the target is reached, the ticks do nothing, and the timer stays until it is dropped or
    // replaced. With both counts at 0 this also returns before touching a shadow that may not
    // exist.
    if (m_currentPercentCount >= m_setToPercentCount) {
        return;
    }
    ++m_currentPercentCount;
    showPercent(m_currentPercentCount);
}

void WQMessageOfImageCell::dropShadowTimer() {
    m_shadowAnimationTimer.reset();
}

void WQMessageOfImageCell::removeUploadElements() {
    m_uploadState.removeLabel();
    delete m_progressShadowView;
    // The pointers are nulled after each delete, because the accessors use null to decide whether
    // to build the view again.
    m_progressShadowView = nullptr;
    delete m_progressLabel;
    m_progressLabel = nullptr;
    dropShadowTimer();
    m_currentPercentCount = 0;
    m_setToPercentCount = 0;
}

// Puts the row back to a bare state: loads withdrawn, picture emptied, overlays deleted and counts
// zeroed, so the next message's first percent is not held back by this one's.
void WQMessageOfImageCell::prepareForReuse() {
    WQBaseMessageCell::prepareForReuse();
    m_msgImageView->cancelCurrentImageLoad();
    cancelNetworkPicture();
    m_msgImageView->setImage({});
    delete m_progressShadowView;
    m_progressShadowView = nullptr;
    delete m_progressLabel;
    m_progressLabel = nullptr;
    delete m_loadFailLabel;
    m_loadFailLabel = nullptr;
    dropShadowTimer();
    m_currentPercentCount = 0;
    m_setToPercentCount = 0;
}

// Both counts and the views are kept, so the percent reached so far stays as it is; only the timer
// goes.
void WQMessageOfImageCell::hideEvent(QHideEvent* event) {
    // A row that leaves the table stops its climb; the next configure starts it again.
    dropShadowTimer();
    WQBaseMessageCell::hideEvent(event);
}
