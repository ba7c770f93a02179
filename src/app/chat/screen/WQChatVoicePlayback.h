#pragma once

#include "RVAudioItem.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;
class WQBaseMessageCell;
class WQMT_BaseChatController;
struct RVMessageItem;

// The chat screen's voice playing on the shared player: a tap plays or stops a voice bubble (a
// received one not yet heard takes every later unheard received voice of the table along), the
// player's reports animate the bubble and mark the voice heard when it starts, a finished
// download refreshes its row, a download stopped after a tap is said, and the play mode switches
// between speaker and earpiece. Owned by the screen; the player's blocks reach it through a weak
// reference. Main thread.
class WQChatVoicePlayback : public QObject {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;
    using Item = std::shared_ptr<RVAudioItem>;

    explicit WQChatVoicePlayback(WQMT_BaseChatController* screen);

    void cellGesturePlayVoiceOfMessageCell(WQBaseMessageCell* cell);
    // Reports of a voice played alone and of a chained run.
    void manualAudioPlayWithStatus(int status, const Item& audio, bool finish);
    void aotoAudioPlayWithStatus(int status, const Item& audio, bool finish);
    // A voice's file has arrived: the row takes the downloaded message.
    void updateTheVoice(const Message& message);
    // A voice's download was stopped by the HTTP layer (its error code): when it is the one the
    // person tapped, the screen says why.
    void voiceDownloadStopped(const Message& message, int errorCode);
    // A voice row was (re)built: its missing file is fetched when it is on the platform server,
    // and it shows whether it plays.
    void configVoiceCell(WQBaseMessageCell* cell, const Message& message);
    // Stops whatever plays and the bubble's animation.
    void stopAudio();

    // Flips the play mode and says which one is now in force in a toast on `view`.
    static void operationChangeVoicePlayType(QWidget* view);

    inline static const QString kSpeakerTitle = QStringLiteral("当前为扬声器播放模式");
    inline static const QString kEarpieceTitle = QStringLiteral("当前为听筒播放模式");
    inline static const QString kSpeakerImage = QStringLiteral("icon_audioPlay_status_playback_mode");
    inline static const QString kEarpieceImage = QStringLiteral("icon_audioPlay_status_playrecord_mode");
    static constexpr double kToastSeconds = 1.5;

private:
    void stopCurrentCellFor(const QString& guid);
    void startCell(WQBaseMessageCell* cell);
    void reconfigure(WQBaseMessageCell* cell, const Message& message, int row) const;
    [[nodiscard]] WQBaseMessageCell* cellAtRow(int row) const;

    QPointer<WQMT_BaseChatController> m_screen;
    QString m_tappedDownloadGuid; // the voice tapped before its file was here, while it downloads
};
