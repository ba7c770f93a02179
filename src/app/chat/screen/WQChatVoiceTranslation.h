#pragma once

#include "RVAudioItem.h"

#include <QObject>
#include <QPointer>

#include <memory>

class RVVoiceTranslateManager;
class WQBaseMessageCell;
class WQMT_BaseChatController;
struct RVMessageItem;

// The chat screen's speech-to-text of voice messages: starts a conversion (after a one-time
// notice when it comes from the long-press menu), hands the voice, or the run of unheard received
// voices it opens, to the screen's own speech-to-text queue, shows each step's state on the rows,
// stores a finished text and brings the converted bubble into view. The queue is made on first
// use and dropped with `clearManager` (changing conversation, leaving the screen), which sets a
// voice being converted back to no state. Main thread.
class WQChatVoiceTranslation : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using Item = std::shared_ptr<RVAudioItem>;

    explicit WQChatVoiceTranslation(WQMT_BaseChatController* screen);
    ~WQChatVoiceTranslation() override;

    // The long-press item: the voice of the menu's row.
    void operationTranslateVoice();
    void beginTranslateVoiceWithMessage(const Message& message);
    // The queue's report for one voice.
    void aotoTranslateVoiceWithStatus(int status, const Item& audio, bool finish);
    [[nodiscard]] bool isTranslating() const;
    // The topmost unheard received voice fully on screen offers speech-to-text; none while a
    // voice plays or a conversion runs.
    void calcuteCurrentUnReadTopAudioCell();
    [[nodiscard]] WQBaseMessageCell* topAudioCell() const { return m_topAudioCell; }
    void clearManager();
    [[nodiscard]] RVVoiceTranslateManager* voiceTranslateManager() const { return m_manager.get(); }

    // How far down a converted bubble may end before it is scrolled into view: the screen's
    // height less the bars above and below the table and the input bar (and its menu row).
    [[nodiscard]] static double revealLimit(double screenHeight, bool hasBottomInset, bool topMenuShown);

    inline static const QString kNoticeKey = QStringLiteral("RVUserDefaultsOfTranslateVoiceAlert");
    inline static const QString kNoticeText =
        QStringLiteral("长按语音消息后选择“转文字”，此功能目前仅可以转换普通话，结果仅供参考");
    inline static const QString kNoticeAction = QStringLiteral("我知道了");
    static constexpr double kRevealDelay = 0.1;

private:
    void setTopAudioCell(WQBaseMessageCell* cell);
    RVVoiceTranslateManager* manager();
    void reloadRow(int row);
    void revealRow(int row);
    void beginFromMenuRow();

    QPointer<WQMT_BaseChatController> m_screen;
    QPointer<WQBaseMessageCell> m_topAudioCell;
    std::unique_ptr<RVVoiceTranslateManager> m_manager;
};
