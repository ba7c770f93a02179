/*
 * Turns arriving chat messages and notices into desktop notifications, and activated notifications
 * back into navigation. start() subscribes to the message centre and to the read manager; each
 * arrival is filtered by what the user can see, then shown with a user info map. That map is the
 * only link back to the message: withdrawing matches its chat and message ids, and activation
 * reads it to choose between opening a chat and delivering a tap. stop() ends the subscriptions
 * and resets the shared notifications.
 */
#include "RVDesktopNotifier.h"

#include "DesktopNotifications.h"
#include "NotificationCenter.h"
#include "RVAccountManager.h"
#include "RVChatListDBHelper.h"
#include "RVContactItem.h"
#include "RVContactListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageItem.h"
#include "RVMessageReadManager.h"
#include "RVNoticeMessageItem.h"
#include "UINavigationController.h"
#include "UserAttention.h"
#include "UserNotificationCenter.h"
#include "WQChatInView.h"
#include "WQMessageUtility.h"

#include <QJsonDocument>

namespace {

// An empty or missing "page" makes a map no route, so such a link is passed over.
bool isRoute(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantMap &&
           !value.toMap().value(QStringLiteral("page")).toString().isEmpty();
}

// Falls back in steps: the stored contact, else one made from the chat list row, else one with
// only the chat id as its group. The last has no nickname, so callers must expect an empty one.
RVContactItem contactFor(qint64 chatId) {
    const auto row = RVChatListDBHelper::selectChatListItemWithoutContent(chatId);
    if (row) {
        if (const auto stored =
                RVContactListDBHelper::selectContactWithGroupId(row->groupId, row->contactId)) {
            return *stored;
        }
    }
    RVContactItem contact;
    contact.groupId = chatId;
    if (row) {
        contact.contactId = row->contactId;
        // As the chat list's rows: no search keys, whose first making costs the window 100 ms.
        contact.setNicknameWithSearchKeys(row->nickname, {}, {});
    }
    return contact;
}

} // namespace

void RVDesktopNotifier::start() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(RVMessageCenterDidReceivedMessageNoti, this, [this](const Notification& notification) {
        // The value is a null pointer when the notification carries another type, and the arrival
        // is then ignored.
        if (const auto message = notification.object.value<std::shared_ptr<RVMessageItem>>()) {
            messageArrived(*message);
        }
    });
    center.addObserver(
        RVMessageCenterDidReceivedNoticeMessageNoti, this, [this](const Notification& notification) {
            if (const auto notice = notification.object.value<std::shared_ptr<RVNoticeMessageItem>>()) {
                noticeArrived(*notice);
            }
        });
    DesktopNotifications::shared().setActivationHandler(&RVDesktopNotifier::activated);
    auto& reads = RVMessageReadManager::shared();
    connect(&reads, &RVMessageReadManager::messageRead, this, [](qint64 chatId, qint64 msgid) {
        DesktopNotifications::shared().withdraw([chatId, msgid](const QVariantMap& userInfo) {
            return userInfo.value(kChatIdKey).toLongLong() == chatId &&
                   userInfo.value(kMsgIdKey).toLongLong() == msgid;
        });
    });
    connect(&reads, &RVMessageReadManager::conversationRead, this, [](qint64 chatId) {
        DesktopNotifications::shared().withdraw([chatId](const QVariantMap& userInfo) {
            // A notice's map has no chat id, and a missing key reads as 0; the contains test keeps
            // chat id 0 from matching notices.
            return userInfo.contains(kChatIdKey) && userInfo.value(kChatIdKey).toLongLong() == chatId;
        });
    });
}

// NotificationCenter observers and Qt connections are separate registrations, so each is removed
// on its own; the null signal covers both read signals at once.
void RVDesktopNotifier::stop() {
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(&RVMessageReadManager::shared(), nullptr, this, nullptr);
    DesktopNotifications::shared().reset();
}

bool RVDesktopNotifier::windowInBackground() {
    return !UserAttention::shared().windowSeen();
}

void RVDesktopNotifier::messageArrived(const RVMessageItem& message) {
    // The open conversation's too while it cannot be seen, and then it stays unread: the chat
    // reads by the same rule.
    if (message.isMyMsg || WQChatInView::personSeesChat(message.chatId)) {
        return;
    }
    const RVContactItem contact = contactFor(message.chatId);
    const QString name = contact.nickname().isEmpty() ? QString::number(message.chatId) : contact.nickname();
    // The uid is stored at showing time so that activated() can tell whether the same user is
    // still signed in.
    DesktopNotifications::shared().show(name, WQMessageUtility::displayMessageTextContent(message),
                                        {{kChatIdKey, message.chatId},
                                         {kUidKey, RVAccountManager::currentUid()},
                                         {kMsgIdKey, message.msgid}});
}

void RVDesktopNotifier::noticeArrived(const RVNoticeMessageItem& notice) {
    // A notice belongs to no open conversation, so the window as a whole decides.
    if (!windowInBackground()) {
        return;
    }
    DesktopNotifications::shared().show(notice.noticeName, notice.title, userInfoForNotice(notice));
}

// The notice's own link wins; otherwise the first usable entry of the template links does. With
// links {}, {page: "a"}, {page: "b"} the route is "a".
QVariantMap RVDesktopNotifier::userInfoForNotice(const RVNoticeMessageItem& notice) {
    QVariant route;
    if (isRoute(notice.linkParamer)) {
        route = notice.linkParamer;
    } else {
        for (const QVariant& link : notice.tplLinkList) {
            if (isRoute(link)) {
                route = link;
                break;
            }
        }
    }
    if (!route.isValid()) {
        return {};
    }
    // The route travels as JSON text inside the map, not as a nested map: {page: "a"} becomes the
    // string {"page":"a"} under aps, rvPush, pushUrl.
    const QString pushUrl =
        QString::fromUtf8(QJsonDocument::fromVariant(route).toJson(QJsonDocument::Compact));
    return {{QStringLiteral("aps"),
             QVariantMap{{QStringLiteral("rvPush"), QVariantMap{{QStringLiteral("pushUrl"), pushUrl}}}}}};
}

void RVDesktopNotifier::activated(const QVariantMap& userInfo) {
    if (!userInfo.contains(kChatIdKey)) {
        UserNotificationCenter::current().deliverTap(userInfo);
        return;
    }
    // As a tapped notification's route: only for the user it was shown to, still signed in, and not
    // over a presented screen (a notification outlives a logout on the desktop).
    const qint64 uid = RVAccountManager::currentUid();
    // The signed-out case is tested first, as a map without a uid reads as 0 and would otherwise
    // equal a current uid of 0.
    if (uid <= 0 || userInfo.value(kUidKey).toLongLong() != uid ||
        RVControllerPushHelper::getTopPresentCtl()) {
        return;
    }
    UIViewController* display = RVControllerPushHelper::getCurrentDisplayCtl();
    // Without a navigation controller to push onto, the activation opens nothing.
    if (display && display->navigationController()) {
        RVControllerPushHelper::chatViewCtlWithContactItem(
            contactFor(userInfo.value(kChatIdKey).toLongLong()), display->navigationController(), false);
    }
}
