/*
 * Turns touches on chat bubbles into new screens or calls on the delegate. Handlers that need the
 * chat screen get it through delegate() and skip that step when it is gone. A single tap is sorted
 * by message type; a screen is then made by its registry name, filled with the message's data, and
 * pushed or presented on the delegate's navigation controller. For pictures and videos,
 * openMediaBrowser() first gathers the media messages of the delegate's data source, so the
 * browser can page through them from the tapped one.
 */
#include "WQMessageCellGestureManager.h"

#include "JsonReader.h"
#include "RVAudioPlayScreen.h"
#include "RVChatCache.h"
#include "RVChatContentReviewScreen.h"
#include "RVContactItem.h"
#include "RVFileTypeHelper.h"
#include "RVMapNavigateScreen.h"
#include "RVMessageItem.h"
#include "RVScreenRegistry.h"
#include "UIImageView.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "WQBaseMessageCell.h"
#include "WQBrowserContainerScreen.h"
#include "WQMessageCellGestureManagerDelegate.h"
#include "WQMessageSegments.h"
#include "WQMessageUtility.h"
#include "WQReceivedFilesScreen.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isPictureFileType(const QString& filename) {
    return RVFileTypeHelper::matchFiletypeWithName(filename) == RVFileTypeHelper::kPicture;
}

// Goes by class name through the meta-object system, so the cell classes need not be included
// here; subclasses count too, and a null cell is no media row.
bool isMediaRow(const WQBaseMessageCell* cell) {
    return cell && (cell->inherits("WQMessageOfImageCell") || cell->inherits("WQMessageOfGifImageCell") ||
                    cell->inherits("WQMessageOfFileCell") || cell->inherits("WQMessageOfVideoCell"));
}

// A new screen of the registry that implements the interface, or null (and nothing left over).
template <typename Interface> std::pair<UIViewController*, Interface*> makeScreen(const QString& name) {
    UIViewController* screen = RVScreenRegistry::create(name);
    auto* configurable = dynamic_cast<Interface*>(screen);
    // The cast of a null screen is null and deleting null does nothing, so an unknown name and a
    // screen of the wrong type both leave through this branch.
    if (!configurable) {
        delete screen;
        return {nullptr, nullptr};
    }
    // Both pointers are to the same object, which the caller now owns and must hand on or delete.
    return {screen, configurable};
}

} // namespace

WQMessageCellGestureManager& WQMessageCellGestureManager::sharedManager() {
    static WQMessageCellGestureManager manager; // made once, even under concurrent first calls
    return manager;
}

// The delegate interface need not be a QObject, so the cast looks for one behind it. A delegate
// without one cannot be watched: it is returned as set, and has to be replaced or set to null
// before it is destroyed.
void WQMessageCellGestureManager::setDelegate(WQMessageCellGestureManagerDelegate* delegate) {
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject*>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

WQMessageCellGestureManagerDelegate* WQMessageCellGestureManager::delegate() const {
    // m_delegate keeps its old value when the object is destroyed. The flag still being set while
    // the guarded pointer reads null tells that case from a delegate that never was an object.
    if (m_delegateIsObject && !m_delegateObject) {
        return nullptr;
    }
    return m_delegate;
}

qint64 WQMessageCellGestureManager::quotedMessageId(const QString& content) {
    const QString first = content.section(WQMessageSegments::kReaderSeparator, 0, 0);
    // The first piece is expected to lack its closing brace, so one is added before parsing. A
    // piece that ends in "id":"42" thus becomes a whole object and gives 42 if its type is a
    // quote; a piece already complete gets one brace too many, fails to parse and gives 0.
    const QJsonDocument doc = QJsonDocument::fromJson((first + QLatin1Char('}')).toUtf8());
    if (!doc.isObject() || WQMessageSegments::typeOf(doc.object()) != WQMessageSplitItem::Quote) {
        return 0;
    }
    qint64 id = 0;
    // Message ids are 64-bit: read whole, never through a 32-bit or double conversion.
    return JsonReader::toInt64(doc.object().value(QStringLiteral("id")), id) ? id : 0;
}

void WQMessageCellGestureManager::resetInputStatus() {
    if (auto* d = delegate()) {
        d->cellGestureResetInputStatus();
    }
}

void WQMessageCellGestureManager::messageCellDidClickAvatorView(bool, qint64, const Message&) {}

void WQMessageCellGestureManager::messageCellDidLongPressAvatorView(const Message&, qint64) {}

void WQMessageCellGestureManager::messageCellDidClickResendBtn(const Message& message) {
    if (auto* d = delegate()) {
        d->cellGetureClickResendMessage(message);
    }
}

void WQMessageCellGestureManager::messageCellDidClicCancelBtn(const Message& message) {
    if (auto* d = delegate()) {
        d->cellGetureClickCancelMessage(message);
    }
}

void WQMessageCellGestureManager::messageCellDidClickTranslateAudioMessage(const Message& message,
                                                                           const IndexPath& index) {
    if (auto* d = delegate()) {
        // The index path goes in before the call, so the delegate already holds it when the action
        // runs; the retry and long-press handlers keep the same order.
        d->setMenuControllerSelectedIndexPath(index);
        d->messageCellDidClickTranslateAudioMessage(message);
    }
}

void WQMessageCellGestureManager::messageCellDidRetryTranslate(const Message& message,
                                                               const IndexPath& index) {
    if (auto* d = delegate()) {
        d->setMenuControllerSelectedIndexPath(index);
        d->messageCellDidRetryTranslate(message);
    }
}

void WQMessageCellGestureManager::messageCellDidLongPress(WQBaseMessageCell* cell, const IndexPath& indexPath,
                                                          const QRectF& rect) {
    if (auto* d = delegate()) {
        d->setMenuControllerSelectedIndexPath(indexPath);
        d->cellGestureLongPressCell(cell, rect);
    }
}

void WQMessageCellGestureManager::messageCellDidSingleTapApplyMessage(const Message& message) {
    // A null message or content that is not a quote gives 0, and the delegate is still called with
    // it.
    const qint64 id = message ? quotedMessageId(message->content) : 0;
    if (auto* d = delegate()) {
        d->cellGestureClickApplyMessageWithMsgid(id);
    }
}

// Text and voice messages open a screen here; other types do nothing.
void WQMessageCellGestureManager::messageCellDidDoubleTap(const Message& message, bool isTranslate) {
    (void)isTranslate; // the voice bubble and its transcript both open the player
    if (!message) {
        return;
    }
    if (message->msgType == RVMessageKind::Text) {
        openReader(message);
    } else if (message->msgType == RVMessageKind::Voice) {
        presentVoicePlayer(*message);
    }
}

void WQMessageCellGestureManager::messageCellDidSingleTap(const Message& message,
                                                          WQBaseMessageCell* messageCell) {
    if (!message) {
        return;
    }
    // Types without a case, text among them, do nothing on a single tap.
    switch (RVMessageKind(message->msgType)) {
    case RVMessageKind::Picture:
    case RVMessageKind::ShortVideo:
        openMediaBrowser(messageCell);
        break;
    case RVMessageKind::File:
        // A file message that counts as an image opens in the browser with the pictures; any other
        // goes to the received-file screen.
        if (WQMessageUtility::isImageMessage(*message)) {
            openMediaBrowser(messageCell);
        } else {
            openReceivedFile(message);
        }
        break;
    case RVMessageKind::Location:
        openMap(*message);
        break;
    case RVMessageKind::Voice:
        // Plays only when the tap comes with a voice cell; one reported with another cell, or with
        // none, is dropped.
        if (messageCell && messageCell->inherits("WQMessageOfVoiceCell")) {
            if (auto* d = delegate()) {
                d->cellGesturePlayVoiceOfMessageCell(messageCell);
            }
        }
        break;
    default:
        break;
    }
}

void WQMessageCellGestureManager::openReader(const Message& message) {
    auto* d = delegate();
    UINavigationController* navigation = d ? d->cellGestureResponseNavigationController() : nullptr;
    // Checked before the screen is made, so there is nothing to delete when there is no navigation
    // controller.
    if (!navigation) {
        return;
    }
    const auto [screen, reader] = makeScreen<RVChatContentReviewScreen>(kReaderScreen);
    if (!screen) {
        return;
    }
    reader->setChatMessage(message);
    navigation->pushViewController(screen, false);
}

void WQMessageCellGestureManager::presentVoicePlayer(const RVMessageItem& message) {
    auto* d = delegate();
    UINavigationController* navigation = d ? d->cellGestureResponseNavigationController() : nullptr;
    if (!navigation) {
        return;
    }
    const auto [screen, player] = makeScreen<RVAudioPlayScreen>(kVoicePlayerScreen);
    if (!screen) {
        return;
    }
    player->setAudio(message.fileurl, message.filepath());
    navigation->presentViewController(screen, false);
}

void WQMessageCellGestureManager::openMap(const RVMessageItem& message) {
    resetInputStatus();
    const auto [screen, map] = makeScreen<RVMapNavigateScreen>(kMapScreen);
    if (!screen) {
        return;
    }
    // A location message carries its place in general fields: the content is the title and the
    // filename the address. The coordinates are passed on as BD-09 without conversion here.
    map->setBd09Coordinate(message.latitude, message.longitude);
    map->setMapTitle(message.content);
    map->setAddress(message.filename);
    pushOverChatScreen(screen);
}

void WQMessageCellGestureManager::openReceivedFile(const Message& message) {
    resetInputStatus();
    const auto [screen, files] = makeScreen<WQReceivedFilesScreen>(kReceivedFileScreen);
    if (!screen) {
        return;
    }
    files->setItem(message);
    pushOverChatScreen(screen);
}

// Takes over the screen: it ends up on the stack or is deleted here, so a caller must not use it
// afterwards.
void WQMessageCellGestureManager::pushOverChatScreen(UIViewController* screen) {
    auto* d = delegate();
    UINavigationController* navigation = d ? d->cellGestureResponseNavigationController() : nullptr;
    UIViewController* top = navigation ? navigation->topViewController() : nullptr;
    // Only from the chat screen itself: a second tap while the new screen comes in opens nothing.
    const UIViewController* chatScreen = d ? d->cellGestureChatScreen() : nullptr;
    if (!top || !chatScreen || top != chatScreen) {
        delete screen;
        return;
    }
    auto stack = navigation->viewControllers();
    // The screen is appended to the present list and the whole list set back, so the screens
    // beneath keep their order.
    stack.append(screen);
    navigation->setViewControllers(stack, true);
}

void WQMessageCellGestureManager::operationSliencePlayVideo(WQBaseMessageCell* videoCell) {
    // Narrower than isMediaRow(), which would let picture and file bubbles through as well.
    if (videoCell && videoCell->inherits("WQMessageOfVideoCell")) {
        openMediaBrowser(videoCell, true);
    }
}

void WQMessageCellGestureManager::openMediaBrowser(WQBaseMessageCell* tappedCell, bool muted) {
    // Runs before the checks, so the input is reset even when no browser opens.
    resetInputStatus();
    auto* d = delegate();
    if (!d || !isMediaRow(tappedCell)) {
        return;
    }
    // Comes before the list and the navigation controller are checked, so the cell hears of the
    // tap even if the browser cannot be shown.
    tappedCell->loadPreviewOnTap();
    QWidget* tappedView = tappedCell->messageOfImageCellImageView();
    UITableView* table = d->cellGestureResponseTableView();
    // Gives the picture view of a row in section 0, or null when the table is missing or has no
    // chat cell for it. The loop passes data source indexes as row numbers, so the two must stay
    // in step.
    const auto rowView = [table](int row) -> QWidget* {
        auto* cell =
            table ? qobject_cast<WQBaseMessageCell*>(table->cellForRowAtIndexPath(IndexPath::forRow(row, 0)))
                  : nullptr;
        return cell ? cell->messageOfImageCellImageView() : nullptr;
    };

    QList<WQBrowserAssetSource> assets;
    // Stays 0 when no row's view matches the tapped one, and the browser then starts at the first
    // medium.
    int currentIndex = 0;
    const auto items = d->cellGestureResponseDataSource();
    for (int i = 0; i < items.size(); ++i) {
        const auto& item = items.at(i);
        // Skipped items still use up a row number, which is why the loop counts by index and not
        // by what it has kept.
        if (!item || item->categoryType() != 0) {
            continue;
        }
        // A file message counts as a picture by its file name; files of other kinds are left out
        // of the browser.
        const bool picture = item->msgType == RVMessageKind::Picture ||
                             (item->msgType == RVMessageKind::File && isPictureFileType(item->filename));
        if (!picture && item->msgType != RVMessageKind::ShortVideo) {
            continue;
        }
        // The picture the bubble shows, so the browser has something to show while it loads.
        WQBrowserAssetSource asset{item, nullptr, RVChatCache::shared().thumbnailForCell(item->guid)};
        // A medium without a view is still listed, with no view to open from, so the browser can
        // page to it.
        if (QWidget* view = rowView(i)) {
            asset.fromView = view;
            // Only a video falls back on the image its bubble shows, and only when the cache has
            // no thumbnail for it.
            if (item->msgType == RVMessageKind::ShortVideo && asset.placeholderImage.isNull()) {
                if (auto* imageView = qobject_cast<UIImageView*>(view)) {
                    asset.placeholderImage = imageView->image();
                }
            }
            if (view == tappedView) {
                // Taken before the append, so the size is the index this medium is about to get.
                // With rows of text, picture, text, picture and the tapped video, two media are
                // already listed and the index is 2, not the row number 4.
                currentIndex = int(assets.size());
            }
        }
        assets.append(asset);
    }
    if (assets.isEmpty()) {
        return;
    }
    UINavigationController* navigation = d->cellGestureResponseNavigationController();
    if (!navigation) {
        return;
    }
    const auto [screen, browser] = makeScreen<WQBrowserContainerScreen>(kMediaBrowserScreen);
    if (!screen) {
        return;
    }
    // The browser gets its settings and media before it is pushed, so it comes on the stack
    // already filled.
    browser->setMuted(muted);
    browser->setAssets(assets, currentIndex);
    browser->setFromType(0);
    browser->setChatType(d->chatType());
    // The chat id comes from the delegate's chat user, not from the one stored in this manager;
    // without a user it is 0.
    const auto partner = d->chatUser();
    browser->setChatId(partner ? partner->groupId : 0);
    navigation->pushViewController(screen, true);
}
