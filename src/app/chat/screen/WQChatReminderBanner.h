#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLabel;
class RVButton;
class UIViewController;
struct RVContactItem;

// The banner that slides down over the chat for 5 s when a message of another conversation
// arrives: a part of the chat screen, laid over its view.
class WQChatReminderBanner : public QObject {
    Q_OBJECT
public:
    explicit WQChatReminderBanner(UIViewController* screen);

    RVButton* mChatReminderView(); // made on first use, once the screen's view is there
    [[nodiscard]] QLabel* mChatReminderLabel() const { return m_chatReminderLabel; }
    // Who wrote the message the banner tells of.
    [[nodiscard]] const std::shared_ptr<RVContactItem>& chatReminderUser() const {
        return m_chatReminderUser;
    }
    void setChatReminderUser(std::shared_ptr<RVContactItem> user) { m_chatReminderUser = std::move(user); }

    void showChatReminderView(const QString& text);
    void hideChatReminderView();
    void hideChatReminderViewDirect();

    static constexpr double kReminderHeight = 44;
    static constexpr double kReminderSeconds = 5.0;
    static constexpr double kReminderSlideSeconds = 0.5;

signals:
    void tapped();

private:
    void placeReminder(double top);

    UIViewController* m_screen;
    std::shared_ptr<RVContactItem> m_chatReminderUser;
    RVButton* m_chatReminderView = nullptr;
    QLabel* m_chatReminderLabel = nullptr;
    double m_reminderTop = -kReminderHeight;
    quint64 m_reminderHideTask = 0;
};
