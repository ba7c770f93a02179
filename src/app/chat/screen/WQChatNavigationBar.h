#pragma once

#include "UIBarButtonItem.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class ChatConversation;
class QLabel;
class QWidget;
class RVButton;
class UIViewController;
class WQMT_ScrollViewController;

// The chat screen's navigation part: the back button with the count of unread messages
// elsewhere, the conversation's name with the earpiece mark, and the call and contact-detail
// buttons, or Cancel while messages are being chosen. Rebuilt on the screen's navigation item
// whenever the conversation or the unread count changes.
class WQChatNavigationBar : public QObject {
    Q_OBJECT
public:
    WQChatNavigationBar(UIViewController* screen, ChatConversation* conversation,
                        WQMT_ScrollViewController* container);

    void configNavigationItem();
    void configNavigationView();
    void configWorkRedPointNav(const QString& text);
    // Rebuilds the bar 0.4 s after the last of any number of changes.
    void didMessageUnReadCountChanged();
    void refreshVoicePlayModeStatus();
    void back();
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] RVButton* navEarpieceModeBtn() const { return m_navEarpieceModeBtn; }
    // The count beside the back button while it shows.
    [[nodiscard]] RVButton* unreadBadgeLabel() const;
    [[nodiscard]] QWidget* navigationTitleView() const { return m_titleView; }
    [[nodiscard]] bool isNavigationControllerBarsChanged() const {
        return m_isNavigationControllerBarsChanged;
    }

    // Back-button badge: its text and width for n unread messages elsewhere (n >= 1).
    [[nodiscard]] static QPair<QString, int> unreadBadge(int count);

    inline static const QString kAudioPlayStateKey = QStringLiteral("RVUserDefaultsOfAudioPlayState");
    static constexpr double kNavigationDelay = 0.4;
    static constexpr double kTitleFontSize = 18;

    inline static const QString kCallName = QStringLiteral("拨打电话");
    inline static const QString kDetailName = QStringLiteral("联系人详情");

signals:
    void cancelTapped();
    void callTapped();
    void detailTapped();

private:
    void buildTitleView();
    [[nodiscard]] QWidget* buildPartnerButtons();

    UIViewController* m_screen;
    ChatConversation* m_conversation;
    WQMT_ScrollViewController* m_container;
    QPointer<QLabel> m_titleLabel;
    QPointer<RVButton> m_navEarpieceModeBtn;
    UIBarButtonItemPtr m_backItem; // the back button, and the count beside it while there is one
    QPointer<RVButton> m_backButton;
    QPointer<RVButton> m_badge;
    QPointer<QWidget> m_titleView;
    UIBarButtonItemPtr m_partnerItem; // 拨打电话 and 联系人详情
    bool m_isNavigationControllerBarsChanged = false;
    quint64 m_navigationTask = 0;
};
