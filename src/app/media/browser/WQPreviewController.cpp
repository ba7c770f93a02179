/*
 * Runs one page of the media browser around the asset it holds. View callbacks, an event filter
 * and a load notification keep two things current: the hold that keeps the screen awake and the
 * button that starts a waiting load. The share sheet's items lead to saving, which hands the
 * original bytes or a PNG encoding to the album, to sending, which packs the asset into a message
 * for the forward screen, and to doodling, whose painted result comes back as a new picture
 * message. Steps that need the full-size picture may finish later, so their callbacks check
 * guarded pointers before touching the page.
 */
#include "WQPreviewController.h"

#include "AppState.h"
#include "Clock.h"
#include "ImageDataType.h"
#include "MemoryRelease.h"
#include "NotificationCenter.h"
#include "PhotoLibrary.h"
#include "RVButton.h"
#include "RVForwardMessageScreen.h"
#include "RVMessageFactory.h"
#include "RVMessageItem.h"
#include "RVPaintEditorScreen.h"
#include "RVSafeTimer.h"
#include "RVScreenRegistry.h"
#include "RVSignedInUser.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "WQMessageUtility.h"
#include "WQShareSheetView.h"

#include <QBuffer>
#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace {

const QString kWaitText = QStringLiteral("请等待加载完成");
const QString kSavedText = QStringLiteral("保存成功");
const QString kSaveFailedText = QStringLiteral("保存失败");
constexpr double kPopGestureDelay = 0.3;

// A null image writes nothing, so the result is empty, and savePicture turns that into its failure
// toast.
QByteArray pngData(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Saves the bytes as they are, under the extension of their format (the original name's when
// it names that format), and says how it went on the page while it is there. No bytes (a picture
// that could not be had) is a failure, not an empty file in the album.
void savePicture(const QPointer<QWidget>& page, const QByteArray& data, const QString& originalName) {
    if (data.isEmpty()) {
        if (page) {
            rv_showError(page, kSaveFailedText, 0.8);
        }
        return;
    }
    QString extension = ImageDataType::fileExtension(data, originalName);
    // When no extension can be worked out, png stands in, so the album is not handed an empty one.
    if (extension.isEmpty()) {
        extension = QStringLiteral("png");
    }
    // The callback holds just a guarded pointer to the view: if the page closes before the album
    // answers, the toast is skipped and nothing dangling is touched.
    PhotoLibrary::shared().saveImageData(data, extension, [page](bool success, const QString&) {
        if (!page) {
            return;
        }
        if (success) {
            rv_showSuccess(page, kSavedText, 0.8);
        } else {
            rv_showError(page, kSaveFailedText, 0.8);
        }
    });
}

} // namespace

WQPreviewController::WQPreviewController(const WQAssetPtr& asset, QObject* parent)
    : UIViewController(parent), m_asset(asset) {}

WQPreviewController::~WQPreviewController() {
    if (m_keepsScreenAwake) {
        finisheIdleHandle(); // a page closed with its window never saw viewWillDisappear
    }
    // The pending task writes to members of this object, so it must not outlive the page.
    if (m_popGestureTask) {
        Clock::cancel(m_popGestureTask);
    }
    // The pointer to the sheet is a QPointer and owns nothing, so a sheet still open is disposed
    // of here. Deferred deletion lets an event the sheet is handling finish first.
    if (m_shareSheetView) {
        m_shareSheetView->deleteLater();
    }
    // The picture the page showed goes with it, after this body.
    memory_release::returnFreedMemorySoon();
}

void WQPreviewController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::black);
    // Presses and resizes of the view reach eventFilter through this, so the view needs no class
    // of its own.
    view()->installEventFilter(this);
    NotificationCenter::defaultCenter().addObserver(
        WQAssetLoadingDidEndNotification, this, [this](const Notification& note) {
            // The note may concern another page's asset, so its sender is compared with the asset
            // held at that moment. After setAsset the page therefore follows the new asset without
            // registering again.
            if (WQAsset::fromNotificationObject(note.object) == m_asset.get()) {
                updateTapToLoad();
            }
        });
}

void WQPreviewController::viewWillAppear(bool) {
    updateTapToLoad();
}

// The button is wanted only while there is an asset that waits for a tap, has no medium yet and is
// not loading. This runs on appearing and again when the asset's load ends, so an asset that still
// waits without a medium gets its button back.
void WQPreviewController::updateTapToLoad() {
    const bool waits =
        m_asset && m_asset->waitsForTap() && !m_asset->hasUnderlyingAsset() && !m_asset->loadingInProgress();
    if (!waits) {
        if (m_tapToLoadButton) {
            m_tapToLoadButton->hide();
        }
        return;
    }
    // Built on first need and then reused. The view is its parent and deletes it, at which point
    // the QPointer turns null.
    if (!m_tapToLoadButton) {
        auto* button = new RVButton(view());
        button->setTitle(QStringLiteral("点击加载"));
        button->setAccessibleName(QStringLiteral("点击加载"));
        button->setBackgroundColor(QColor(40, 40, 40, 235));
        button->setBorder(1, QColor(255, 255, 255, 180));
        button->setCornerRadius(4);
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QAbstractButton::clicked, this, &WQPreviewController::tapToLoad);
        m_tapToLoadButton = button;
    }
    // The frame is set again at each showing because the view may have changed size, and the
    // button is raised because content added since would cover it.
    layoutTapToLoad();
    m_tapToLoadButton->raise();
    m_tapToLoadButton->show();
}

void WQPreviewController::layoutTapToLoad() {
    if (!m_tapToLoadButton) {
        return;
    }
    constexpr int kWidth = 120;
    constexpr int kHeight = 40;
    QRect frame(0, 0, kWidth, kHeight);
    // In a view of 800 by 600 the centre is (399, 299), which puts the 120 by 40 button at x 340,
    // y 280.
    frame.moveCenter(view()->rect().center());
    m_tapToLoadButton->setGeometry(frame);
}

void WQPreviewController::tapToLoad() {
    if (!m_asset || m_asset->hasUnderlyingAsset()) {
        return;
    }
    // The tap is recorded before the load starts, since it is what allows the asset to fetch from
    // anywhere.
    m_asset->setTapped(true);
    if (m_tapToLoadButton) {
        m_tapToLoadButton->hide();
    }
    m_asset->loadUnderlyingAssetAndNotify();
    // The hook comes after the load has been started, so a page overriding it can show progress
    // for a load already under way.
    tapToLoadDidStartLoading();
}

void WQPreviewController::viewDidAppear(bool) {
    startIdleTimer();
}

void WQPreviewController::viewWillDisappear(bool) {
    finisheIdleHandle();
}

bool WQPreviewController::eventFilter(QObject* watched, QEvent* event) {
    // A press renews the count only while a timer is held. Once finisheIdleHandle has reset it, as
    // on leaving the page, a press changes nothing.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::MouseButtonPress && m_idleTimer) {
        startIdleTimer();
    }
    // Qt delivers a widget's first resize, at its first showing, with an invalid old size. That is
    // no change of size and must not close a sheet.
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().isValid()) {
        // A sheet laid out for the old size would sit wrong: a size change closes it.
        hideShareSheetHandle();
    }
    if (isViewLoaded() && watched == view() && event->type() == QEvent::Resize) {
        layoutTapToLoad();
    }
    // The events are only observed here: the base class decides whether they go on to the view.
    return UIViewController::eventFilter(watched, event);
}

void WQPreviewController::startIdleTimer() {
    // Pages that play media take and release their hold in mediaPlayingChanged, so neither
    // appearing nor a press may start the timed one.
    if (m_awakeWhilePlaying) {
        return;
    }
    // The new timer replaces the one held before, so each call gives the full 300 seconds again.
    m_idleTimer = RVSafeTimer::rv_scheduledTimerWithTimeInterval(
        kIdleSeconds, this, [this](const QVariant&) { finisheIdleHandle(); }, {}, false);
    setKeepsScreenAwake(true);
}

// The common end of the hold, reached when the timer runs out, when the page disappears and from
// the destructor. It also releases a hold taken for playing media, and calling it without a timer
// does no harm.
void WQPreviewController::finisheIdleHandle() {
    m_idleTimer.reset();
    setKeepsScreenAwake(false);
}

void WQPreviewController::mediaPlayingChanged() {
    if (!m_awakeWhilePlaying) {
        return;
    }
    // Starting takes the hold at once. Stopping is acted on only after a zero-delay task has asked
    // isPlaying() again.
    if (isPlaying()) {
        setKeepsScreenAwake(true);
        return;
    }
    // A video that loops stops and starts again within one turn: it keeps its hold.
    Clock::schedule(
        0,
        [this] {
            if (!isPlaying()) {
                setKeepsScreenAwake(false);
            }
        },
        this);
}

// The flag and the hold registered with AppState under this object change together. The destructor
// relies on the flag to know whether a hold is still to be released, so AppState should not be
// called for this page anywhere else.
void WQPreviewController::setKeepsScreenAwake(bool awake) {
    m_keepsScreenAwake = awake;
    AppState::shared().setIdleTimerDisabled(this, awake);
}

void WQPreviewController::handleWillChangeStatusBarOrientationNoti() {
    // A further notice starts the delay afresh: with notices at 0 s and 0.2 s, the gesture stays
    // off until 0.5 s, not 0.3 s.
    if (m_popGestureTask) {
        Clock::cancel(m_popGestureTask);
    }
    m_disablePopGesture = true;
    m_popGestureTask = Clock::schedule(
        kPopGestureDelay,
        [this] {
            // Zero means that no task is pending, so the destructor does not try to cancel one
            // that has already run.
            m_popGestureTask = 0;
            m_disablePopGesture = false;
        },
        this);
}

void WQPreviewController::leaveBrowser() {
    // A request to leave during an orientation change is dropped, not kept for later.
    if (m_disablePopGesture) {
        return;
    }
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewController(true);
    } else {
        dismissViewController(true);
    }
}

QList<WQShareSheetItemPtr> WQPreviewController::configTopActionList(const WQAssetPtr& asset) {
    // Only still pictures can be doodled on; GIFs, videos and a missing asset get an empty top
    // row.
    if (!asset || asset->type() != WQAsset::Picture) {
        return {};
    }
    QPointer<WQPreviewController> self(this);
    return {WQShareSheetItem::itemWithTitle(QStringLiteral("涂鸦"), QStringLiteral("btn_share_handwriting"),
                                            QStringLiteral("btn_share_handwriting_pressed"), [self] {
                                                if (self) {
                                                    self->doodle();
                                                }
                                            })};
}

QList<WQShareSheetItemPtr> WQPreviewController::configBottomActionList(const WQAssetPtr&) {
    // The items' blocks belong to the sheet, which may still be closing when the page is gone,
    // hence the guarded pointer.
    QPointer<WQPreviewController> self(this);
    return {WQShareSheetItem::itemWithTitle(QStringLiteral("发送给\n好友"), QStringLiteral("btn_share_send"),
                                            QStringLiteral("btn_share_send_pressed"),
                                            [self] {
                                                if (self) {
                                                    self->sendToFriend();
                                                }
                                            }),
            WQShareSheetItem::itemWithTitle(QStringLiteral("保存到\n手机"), QStringLiteral("btn_share_save"),
                                            QStringLiteral("btn_share_save_pressed"), [self] {
                                                if (self) {
                                                    self->saveToAlbumHandle();
                                                }
                                            })};
}

void WQPreviewController::showShareSheetHandle() {
    // asset() is virtual, so a page that overrides it decides what is shared. One sheet at a time:
    // while one is open, the call does nothing.
    const WQAssetPtr current = asset();
    if (!current || m_shareSheetView) {
        return;
    }
    WQShareSheetView* sheet = WQShareSheetView::shareViewWithShareItems(
        configTopActionList(current), configBottomActionList(current), QStringLiteral("分享"));
    m_shareSheetView = sheet;
    // However the sheet closes (cancel, the dimmed part, an item, a size change), the page may
    // open a new one.
    QPointer<WQPreviewController> self(this);
    sheet->setDisappearBlock([self, sheet] {
        // The comparison keeps a sheet that closes late from clearing the pointer to a newer one.
        if (self && self->m_shareSheetView == sheet) {
            self->m_shareSheetView = nullptr;
            self->shareSheetDidDisappear();
        }
        // The sheet is deleted even when the page no longer exists, and deferred because the block
        // runs on the sheet's own behalf.
        sheet->deleteLater();
    });
    sheet->show();
}

void WQPreviewController::hideShareSheetHandle() {
    // The pointer is cleared before the sheet is dismissed, so a new sheet can be opened while the
    // old one is still going, and a second call finds nothing to close.
    if (WQShareSheetView* sheet = std::exchange(m_shareSheetView, nullptr)) {
        sheet->dismiss();
    }
}

void WQPreviewController::saveToAlbumHandle() {
    const WQAssetPtr current = asset();
    if (!current) {
        return;
    }
    QPointer<QWidget> page(view());
    if (current->type() == WQAsset::Video) {
        const QString path = current->localFilePath();
        // A video is saved from its file, so an empty path, meaning no local copy yet, only asks
        // the person to wait.
        if (path.isEmpty()) {
            rv_showMessage(view(), kWaitText, 1.2);
            return;
        }
        PhotoLibrary::shared().saveVideoAtPath(path, [page](bool success, const QString&) {
            if (!page) {
                return;
            }
            if (success) {
                rv_showSuccess(page, kSavedText, 1.2);
            } else {
                rv_showError(page, kSaveFailedText, 1.2);
            }
        });
        return;
    }
    if (current->loadingInProgress()) {
        rv_showMessage(view(), kWaitText, 1.2);
        return;
    }
    const QByteArray data = current->originalBytesAtHand();
    const QString name = current->fileName();
    // The original bytes are preferred because they go to the album unchanged. The decoded picture
    // is encoded as PNG only when those bytes are missing.
    if (!data.isEmpty() || !current->originImage().isNull()) {
        savePicture(page, data.isEmpty() ? pngData(current->originImage()) : data, name);
        return;
    }
    // Only a reduced copy was shown: the original is fetched (or read from the cache) first.
    current->withOriginImage(this, [page, name](const QImage& image, const QByteArray& bytes) {
        // With neither bytes nor a picture, the PNG encoding is empty too, and savePicture reports
        // the failure.
        savePicture(page, bytes.isEmpty() ? pngData(image) : bytes, name);
    });
}

// Takes over the screen: it goes to the navigation controller or, where there is none, is deleted.
// Callers must not use it afterwards.
void WQPreviewController::pushScreen(UIViewController* screen) {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(screen, true);
    } else {
        delete screen;
    }
}

void WQPreviewController::forwardMessage(const std::shared_ptr<RVMessageItem>& message) {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVForwardMessageController"));
    // The registry creates screens by name and returns the general type. If there is no such
    // screen or it lacks the needed interface, it is deleted and nothing is sent; deleting null is
    // harmless.
    auto* forward = dynamic_cast<RVForwardMessageScreen*>(screen);
    if (!forward) {
        delete screen;
        return;
    }
    forward->setMessageList({message});
    pushScreen(screen);
}

void WQPreviewController::sendToFriend() {
    const WQAssetPtr current = asset();
    if (!current) {
        return;
    }
    // A picture shown from its reduced copy knows that copy's size only: the message states the
    // size of the file that goes, so the full-size picture is read first.
    if (current->type() != WQAsset::Video && !current->knowsOriginResolution()) {
        // Holding current by value keeps the asset alive through the load, even if the page is
        // given another one. The bare this is covered by withOriginImage, which checks the page
        // before it calls back.
        withOriginImage(current, [this, current](const QImage& image) { forwardAsset(*current, image); });
        return;
    }
    forwardAsset(*current, current->originImage());
}

void WQPreviewController::forwardAsset(const WQAsset& asset, const QImage& originImage) {
    WQAssetFields fields;
    // Any type other than video and GIF is sent as a picture.
    fields.type = asset.type() == WQAsset::Video ? WQAssetFields::kVideo
                  : asset.type() == WQAsset::Gif ? WQAssetFields::kGif
                                                 : WQAssetFields::kImage;
    fields.assetURL = asset.assetURL();
    fields.localFilePath = asset.localFilePath();
    fields.fileName = asset.fileName();
    // Left zero otherwise: the record then takes the full-size picture's own size.
    if (asset.knowsOriginResolution()) {
        fields.originResolution = asset.originResolution();
    }
    fields.originImage = originImage;
    fields.fileSize = asset.fileSize();
    forwardMessage(RVMessageFactory::messageModelFromIDAsset(fields));
}

void WQPreviewController::doodle() {
    if (const WQAssetPtr current = asset()) {
        withOriginImage(current, [this](const QImage& image) { paintForImage(image); });
    }
}

void WQPreviewController::withOriginImage(const WQAssetPtr& current,
                                          const std::function<void(const QImage&)>& then) {
    // With the picture at hand, then runs before this method returns; otherwise it runs later,
    // from the load's callback. Callers must be ready for both.
    if (!current->originImage().isNull()) {
        then(current->originImage());
        return;
    }
    rv_showActivityMessage(view(), QStringLiteral("正在加载网络图片"));
    QPointer<WQPreviewController> self(this);
    current->withOriginImage(this, [self, then](const QImage& image, const QByteArray&) {
        if (!self) {
            return;
        }
        if (image.isNull()) {
            rv_showError(self->view(), QStringLiteral("图片加载失败，请稍后重试"), 1.2);
            return;
        }
        // The overlay is taken down before then runs, since then may push another screen over this
        // view.
        rv_hideHUD(self->view());
        then(image);
    });
}

void WQPreviewController::paintForImage(const QImage& image) {
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("WQPaintMainController"));
    auto* editor = dynamic_cast<RVPaintEditorScreen*>(screen);
    if (!editor) {
        delete screen;
        return;
    }
    editor->setEditImage(image);
    QPointer<WQPreviewController> self(this);
    // The editor is a separate screen and may send its result after this page has gone, in which
    // case the painting is not forwarded.
    editor->setDidClickSendPaintedImageBlock([self](const QImage& painted) {
        if (self) {
            self->forwardEditMessage(painted);
        }
    });
    pushScreen(screen);
}

// Stores the painting as a PNG file and describes it in a new outgoing message, which then goes to
// the forward screen like any other. The file is written first because the message's path and guid
// depend on it.
void WQPreviewController::forwardEditMessage(const QImage& painted) {
    const QByteArray data = pngData(painted);
    const QString name = WQMessageUtility::createHashName(QStringLiteral("editIMG.PNG"));
    const QString path = WQMessageUtility::saveImageData(data, name);
    auto message = std::make_shared<RVMessageItem>();
    message->fromId = RVSignedInUser::uid();
    message->isMyMsg = true;
    // Message times are whole seconds: 1700000000123 ms becomes 1700000000.
    message->msgTime = Clock::nowMs() / 1000;
    message->msgType = stored(RVMessageKind::Picture);
    message->viewed = true;
    message->status = stored(RVMessageStatus::Queued);
    // The guid is built from the path and the message type, so msgType has to be set before this
    // line.
    message->guid = WQMessageUtility::createGuidString(path, QString::number(message->msgType), 0);
    // Without a generated name, the last part of the path is used: "/a/b/x.png" gives "x.png".
    message->filename = name.isEmpty() ? path.section(QLatin1Char('/'), -1) : name;
    message->filesize = data.size();
    message->setFilepath(path);
    message->width = painted.width();
    message->height = painted.height();
    forwardMessage(message);
}
