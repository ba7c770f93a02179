#pragma once

#include "KzEmojiLabel.h"
#include "WQBaseMessageCell.h"

#include <QStringList>

#include <memory>

class QLabel;
class RVButton;
class RVSafeTimer;
class UIActivityIndicatorView;
class UIImageView;

// The row of a voice message: a bubble whose width grows with the voice's length, a speaker
// that animates while the voice plays, the length in seconds, a red point beside someone else's
// voice until it is heard, the "转文字" button when the chat screen offers it, and under the
// bubble the speech-to-text panel (converting, the text, "转换失败", "点击重试"). The bubble
// fades in and out while the voice is still being recorded or downloaded. Playing and converting
// are the chat screen's; the row only shows their state and reports the user's taps.
class WQMessageOfVoiceCell : public WQBaseMessageCell, public KzEmojiLabelDelegate {
    Q_OBJECT
public:
    explicit WQMessageOfVoiceCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                  const QString& reuseIdentifier = QStringLiteral("WQMessageOfVoiceCell"),
                                  QWidget* parent = nullptr);
    ~WQMessageOfVoiceCell() override;

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;
    void prepareForReuse() override;

    void startPlayAudio();
    void stopPlayAudio();
    // Offers "转文字" (fading in over 0.15 s); hiding drops the button. Invokable: the chat
    // container calls them by name.
    Q_INVOKABLE void showTranslateStatusView();
    Q_INVOKABLE void hideTranslateStatusView();
    void hideRedPointView();

    void clickTranslateBtn();
    void retryTranslateMessage();
    void doubleClickTranslateLabel();
    bool kzEmojiLabelDidSelectLink(KzEmojiLabel* label, const QString& link,
                                   KzEmojiLabelLinkType type) override;

    // The length shown ("%d''" of it) and the bubble's width for a duration in seconds, on a
    // screen of the given width: 1 and 65 below two seconds, up to 60 and W - 112.
    struct VoiceLength {
        int shownSeconds = 1;
        double width = 65;
    };
    [[nodiscard]] static VoiceLength lengthForDuration(double duration, int screenWidth);
    static constexpr double kDownloadingWidth = 120;
    static constexpr double kSpeakerFrameSeconds = 0.3;
    static constexpr double kBlinkSeconds = 1.0;
    static constexpr double kBlinkLowAlpha = 0.4;

    [[nodiscard]] UIImageView* playAudioView() const { return m_playAudioView; }
    [[nodiscard]] QLabel* durationLabel() const { return m_durationLabel; }
    // Null until made, and again after they are removed.
    [[nodiscard]] QWidget* redPointViewIfMade() const { return m_redPointView; }
    [[nodiscard]] RVButton* translateBtnIfMade() const { return m_translateBtn; }
    [[nodiscard]] QWidget* translateContainerViewIfMade() const { return m_translateContainerView; }
    [[nodiscard]] KzEmojiLabel* translateLabelIfMade() const { return m_translateLabel; }
    [[nodiscard]] UIActivityIndicatorView* translateIndicatorViewIfMade() const {
        return m_translateIndicatorView;
    }
    // The state text of the panel ("转换成功", "转换失败", "点击重试"); empty for none.
    [[nodiscard]] QString translateStateText() const;
    [[nodiscard]] bool isAnimationStart() const { return m_isAnimationStart; }
    [[nodiscard]] bool isPlayingAnimation() const { return m_speakerTimer != nullptr; }
    [[nodiscard]] double bubbleWidth() const { return m_bubbleWidth; }

private:
    QWidget* redPointView();
    RVButton* translateBtn();
    void removeRedPoint();
    void removeTranslateBtn();
    void removeTranslatePanel();
    void buildTranslatePanel(qint64 state);
    void addPanelStateRow(QWidget* panel, const QString& icon, const QString& text, const QColor& color,
                          QWidget* below);
    void layoutVoice(double width, qint64 translateState);
    void p_startRecordingAnimation();
    void p_repeatAnimation();
    void p_stopRecordingAnimation();
    void showSpeakerFrame(int index);

    UIImageView* m_playAudioView = nullptr;
    QLabel* m_durationLabel = nullptr;
    QWidget* m_redPointView = nullptr;
    RVButton* m_translateBtn = nullptr;
    QWidget* m_translateContainerView = nullptr;
    UIActivityIndicatorView* m_translateIndicatorView = nullptr;
    KzEmojiLabel* m_translateLabel = nullptr;
    QLabel* m_translateStateLabel = nullptr;
    QStringList m_animationImages;
    QString m_stillImage;
    std::unique_ptr<RVSafeTimer> m_speakerTimer;
    int m_speakerFrame = 0;
    bool m_isAnimationStart = false;
    // Kept per row, so that two rows blinking at once each alternate.
    double m_blinkTargetAlpha = 1.0;
    quint64 m_blinkGeneration = 0;
    double m_bubbleWidth = 65;
};
