#pragma once

#include "UIViewController.h"

#include <functional>

class RVVoiceRecorderView;
class UIImageView;

// The voice panel as a sheet of its own over whatever is on screen. A tap or a drag above the
// panel cancels a running recording and closes the sheet. Forwards the panel's five moments and
// keeps the screen awake while a recording runs. Type 1 dims the area above the panel and adds a
// title picture on a connecting line and a close mark.
class RVVoiceRecorderController : public UIViewController {
    Q_OBJECT
public:
    explicit RVVoiceRecorderController(QObject* parent = nullptr);
    ~RVVoiceRecorderController() override;

    std::function<void()> preparebeginRecordBlock;
    std::function<void()> beginRecordBlock;
    std::function<void(const QString& path, int duration)> finishRecordBlock;
    std::function<void()> cancelRecordBlock;
    std::function<void()> failRecordBlock;

    void setRecorderVCType(unsigned type) { m_recorderVCType = type; }
    [[nodiscard]] unsigned recorderVCType() const { return m_recorderVCType; }

    void didHideVoiceRecorderView();

    [[nodiscard]] RVVoiceRecorderView* voiceRecordView() const { return m_voiceRecordView; }
    [[nodiscard]] QWidget* backGroudView() const { return m_backGroudView; }

    static void registerScreen();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void createUI();
    [[nodiscard]] int panelHeight() const;

    unsigned m_recorderVCType = 0;
    QWidget* m_backGroudView = nullptr;
    RVVoiceRecorderView* m_voiceRecordView = nullptr;
    UIImageView* m_lineView = nullptr;
    UIImageView* m_titleView = nullptr;
    UIImageView* m_closeView = nullptr;
};
