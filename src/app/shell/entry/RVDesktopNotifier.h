#pragma once

#include <QObject>
#include <QVariantMap>

struct RVMessageItem;
struct RVNoticeMessageItem;

// Puts a chat message or a notice that is pushed while the window does not have the desktop's
// focus (not active, minimised or covered: UserAttention) on the desktop as a notification with
// the sender's name and a short text, the open conversation's included unless the window shows it
// on the desktop (visible beside the window that has the focus): WQChatInView's rule, which the
// chat's read marks follow too. Activating a chat message's notification opens that conversation;
// a notice's routes as a tapped remote notification with the notice's route dictionary. A chat
// message's notification is taken back once the user reads that message, or the whole
// conversation, in the window, or clears every unread count on the chat list.
class RVDesktopNotifier : public QObject {
public:
    // The user info's key of the conversation a chat message belongs to.
    inline static const QString kChatIdKey = QStringLiteral("chatId");
    inline static const QString kUidKey = QStringLiteral("uid"); // the user it was shown to
    inline static const QString kMsgIdKey = QStringLiteral("msgid");

    void start();
    void stop();

    [[nodiscard]] static bool windowInBackground();
    // The user info of a notice: its route dictionary as a push carries it; empty without one.
    [[nodiscard]] static QVariantMap userInfoForNotice(const RVNoticeMessageItem& notice);

private:
    void messageArrived(const RVMessageItem& message);
    void noticeArrived(const RVNoticeMessageItem& notice);
    static void activated(const QVariantMap& userInfo);
};
