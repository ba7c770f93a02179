#pragma once

#include <QObject>
#include <QString>

class ChatConversation;
class UIViewController;

// What the chat bar's partner buttons do on a desktop: 拨打电话 hands the partner's number to the
// desktop's dialler (the URL opener says so itself where there is none, and copies the number),
// 联系人详情 shows the partner's name and number in an alert that can dial it. Without a number
// both say there is none.
class WQChatPartnerActions : public QObject {
public:
    // A child of the screen.
    WQChatPartnerActions(UIViewController* screen, ChatConversation* conversation);

    void call();
    void showDetails();

    // The partner's number as the dialler gets it: its blanks, dashes and brackets dropped; empty
    // when there is none, or what is stored is no number (3 to 20 digits, maybe after a "+").
    [[nodiscard]] QString phoneNumber() const;

    inline static const QString kNoPhoneText = QStringLiteral("对方没有留下电话号码");
    inline static const QString kCallTitle = QStringLiteral("拨打电话");
    inline static const QString kCloseTitle = QStringLiteral("关闭");

private:
    UIViewController* m_screen;
    ChatConversation* m_conversation;
};
