#pragma once

#include "RVMessageItem.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

class RVMenuCtlView;
class WQBaseMessageCell;
class WQChatMultiSelect;
class WQChatVoicePlayback;
class WQChatVoiceTranslation;
class WQMT_BaseChatController;

// The long-press menu of a chat bubble: which items it offers, and what each one does to the
// message of the menu's row (copy its text, forward it, recall it, resend or delete a failed
// one; the voice items and multi-select go to their own helpers). Owned by the screen; the menu's taps reach
// it through a weak reference, and it closes the menu when it goes. Main thread.
class WQChatLongPressMenu : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;

    WQChatLongPressMenu(WQMT_BaseChatController* screen, WQChatVoicePlayback* voicePlayback,
                        WQChatVoiceTranslation* voiceTranslation, WQChatMultiSelect* multiSelect);
    ~WQChatLongPressMenu() override;

    // Shows the menu for the pressed bubble; rect is in the cell's coordinates.
    void cellGestureLongPressCell(WQBaseMessageCell* cell, const QRectF& rect);
    // What the menu's item of that type does.
    void menuCtlClickItem(int type);
    void operationCopy();
    void operationForward();
    void operationRevoke();
    // A failed message of mine leaves the conversation and the store, with the copy made for it.
    void operationDeleteFailed();
    [[nodiscard]] RVMenuCtlView* menuCtlView() const { return m_menuCtlView; }

    inline static const QString kRecallInterface = QStringLiteral("msg.member.msg.recall");
    inline static const QString kRevoking = QStringLiteral("撤回中");
    static constexpr double kErrorSeconds = 1.2;

private:
    [[nodiscard]] Message menuMessage() const;

    QPointer<WQMT_BaseChatController> m_screen;
    WQChatVoicePlayback* m_voicePlayback;
    WQChatVoiceTranslation* m_voiceTranslation;
    WQChatMultiSelect* m_multiSelect;
    QPointer<RVMenuCtlView> m_menuCtlView;
};
