#pragma once

#include <QPointer>
#include <QWidget>

#include <QLabel>
class UIActivityIndicatorView;
class UIImageView;

// The status line of the voice panel: a hint at rest, "准备中..." with a spinner, the level and
// the elapsed time while recording, or "松开取消发送" while a release would cancel.
class RVVoiceRecordStateView : public QWidget {
    Q_OBJECT
public:
    enum Status : unsigned { kHint = 0, kPreparing = 1, kRecording = 2, kReleaseToCancel = 3 };

    explicit RVVoiceRecordStateView(QWidget* parent = nullptr);

    void updateVoiceRecorderViewStatus(unsigned status);
    [[nodiscard]] unsigned voiceRecorderViewStatus() const { return m_viewStatus; }
    void updateVoiceRecorderViewDuration(int seconds);
    void updateVoiceRecorderViewPeakPowerForChannel(double level);

    [[nodiscard]] QLabel* stateLabel() const { return m_stateLabel; }
    [[nodiscard]] QLabel* durationLabel() const { return m_durationLabel; }
    [[nodiscard]] UIImageView* levelView() const { return m_levelView; }
    [[nodiscard]] UIActivityIndicatorView* indicatorView() const { return m_indicatorView; }
    [[nodiscard]] QLabel* cancelLabel() const { return m_cancelLabel; }
    [[nodiscard]] const QString& levelImageName() const { return m_levelImageName; }

    // The digit of the level picture for a level between 0 and 1.
    [[nodiscard]] static int levelDigit(double level);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLine();
    void removeCancelLabel();

    unsigned m_viewStatus = kHint;
    QLabel* m_stateLabel;
    UIImageView* m_levelView;
    QLabel* m_durationLabel;
    UIActivityIndicatorView* m_indicatorView;
    QPointer<QLabel> m_cancelLabel;
    QString m_levelImageName;
    int m_stateLabelShift = 0;
};
