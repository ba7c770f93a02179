#pragma once

#include "RVVoiceRecorderDelegate.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include <QLabel>
class RVVoiceRecordStateView;
class RVVoiceRecorder;
#include "UIImageView.h"
class UILongPressGestureRecognizer;
class UIPanGestureRecognizer;

// The composer's voice panel: one round button that records by holding (release to send, slide
// onto the bin to cancel) or by tapping (tap again to send, tap the bin to cancel), a status line,
// and a dimmed layer over the screen above while a recording runs. It drives one recorder and
// tells its owner five moments: prepare, begin, finish (path, seconds), cancel and fail. Every
// recording that began ends in exactly one of finish, cancel or fail.
class RVVoiceRecorderView : public QWidget, public RVVoiceRecorderDelegate {
    Q_OBJECT
public:
    enum RecordState { kIdle = 0, kHolding = 1, kTapping = 2 };

    explicit RVVoiceRecorderView(QWidget* parent = nullptr);
    ~RVVoiceRecorderView() override;

    std::function<void()> preparebeginRecordBlock;
    std::function<void()> beginRecordBlock;
    std::function<void(const QString& path, int duration)> finishRecordBlock;
    std::function<void()> cancelRecordBlock;
    std::function<void()> failRecordBlock;

    void cancelRecordVoice();
    void finishRecordVoice();
    // Whether the dimmed layer above the panel swallows touches (the composer) or lets them
    // reach what lies beneath it (a sheet whose area above the panel closes it).
    void setHudTakesTouches(bool takes);

    [[nodiscard]] int voiceRecordState() const { return m_voiceRecordState; }
    [[nodiscard]] bool isTapping() const { return m_isTapping; }
    [[nodiscard]] bool takesTouches() const { return m_takesTouches; }
    [[nodiscard]] RVVoiceRecorder* voiceRecorder() const { return m_voiceRecorder; }
    [[nodiscard]] UIImageView* recordView() const { return m_recordView; }
    [[nodiscard]] UIImageView* rubishView() const { return m_rubishView; }
    [[nodiscard]] UIImageView* tapRubishView() const { return m_tapRubishView; }
    [[nodiscard]] UIImageView* deleteLineView() const { return m_deleteLineView; }
    [[nodiscard]] RVVoiceRecordStateView* stateView() const { return m_stateView; }
    [[nodiscard]] QWidget* hudShadowView() const { return m_hudShadowView; }
    [[nodiscard]] QLabel* hudTitleLabel() const { return m_hudTitleLabel; }
    [[nodiscard]] const QString& recordImageName() const { return m_recordImageName; }
    [[nodiscard]] const QString& rubishImageName() const { return m_rubishImageName; }
    // Where the hold-mode bin sits, in the panel's coordinates.
    [[nodiscard]] QPointF rubishCentre() const;

    // Look changes.
    void viewStatusChangedWithNormalState();
    void viewStatusChangedWithRecordPrepareBegin();
    void viewStatusChangedWithRecordBegin();
    void viewStatusChangedWithPermissionDeny();
    void viewStatusChangedWithLongPressMove(const QPointF& point);
    void viewStatusChangedWithEnd();

    // RVVoiceRecorderDelegate
    void voiceRecorderStopWithPermissionDenied() override;
    void voiceRecorderWillRecord() override;
    void voiceRecorderStartFailWithError(const QString& error) override;
    void voiceRecorderStartFailWithLastRunning() override;
    void voiceRecorderDidVoiceDurationChanged(double seconds) override;
    void voiceRecorderPeakPowerForChannel(double level) override;
    void voiceRecorderFailWithRecordVoiceShort() override;
    void voiceRecorderDidFinishRecordWithPath(const QString& path, int duration) override;
    void voiceRecorderDidCancelRecord() override;

    static constexpr int kPanelHeight = 240;
    static constexpr double kCancelDistance = 30.0;
    static constexpr double kGrowDistance = 50.0;
    static constexpr double kTapGuard = 1.0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void commonInit();
    void layoutPanel();
    void didTapRecordView();
    void didLongPressRecordView(UILongPressGestureRecognizer* recognizer);
    void didTapRubishView();
    void setTakesTouches(bool takes);
    void setRecordImage(const QString& name);
    void setRubishLook(int side, bool dark);
    void showHud(const QString& title);
    void bounceRecordView();
    // The owner hears one end per begun recording; the begin block marks one as begun.
    void endWith(const std::function<void()>& block);

    int m_voiceRecordState = kIdle;
    bool m_isTapping = false;
    bool m_takesTouches = true;
    bool m_hudTakesTouches = true;
    bool m_recordingBegun = false;
    quint64 m_tappingTask = 0;
    RVVoiceRecorder* m_voiceRecorder;
    UIImageView* m_recordView;
    UIImageView* m_deleteLineView;
    UIImageView* m_rubishView;
    UIImageView* m_rubishCenterView;
    QPointer<UIImageView> m_tapRubishView;
    RVVoiceRecordStateView* m_stateView;
    QPointer<QWidget> m_hudShadowView;
    QPointer<QLabel> m_hudTitleLabel;
    UIPanGestureRecognizer* m_panGesture = nullptr;
    QString m_recordImageName;
    QString m_rubishImageName;
    int m_rubishSide = 40;
};
