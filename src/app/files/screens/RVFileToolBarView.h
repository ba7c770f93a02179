#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <functional>

class RVButton;

// The received-file screen's bottom bar: download ("恢复下载" after a pause, "无法下载" after a
// download no retry can mend), the progress of
// a download with its close (pause) button, and "用其他应用打开" once the file is here.
class RVFileToolBarView : public QWidget {
    Q_OBJECT
public:
    // 0 not downloaded, 1 downloading, 2 paused or failed, 3 downloaded, 4 stopped for good (the
    // file's address brings what no retry changes): "无法下载", and nothing to tap.
    enum Status { kNotDownloaded = 0, kDownloading = 1, kPaused = 2, kDownloaded = 3, kUnavailable = 4 };
    // 0 download, 1 pause, 2 open in another app, 3 forward.
    enum Operation { kDownload = 0, kPause = 1, kOpenInOtherApp = 2, kForward = 3 };

    explicit RVFileToolBarView(QWidget* parent = nullptr);

    void setOperationHandle(std::function<void(int operation)> handle) {
        m_operationHandle = std::move(handle);
    }
    // Other values are kept and change nothing.
    void setBarStatus(int status);
    [[nodiscard]] int barStatus() const { return m_barStatus; }
    void setOperateEnable(bool enable);
    void configProgress(double fraction, const QString& formatedSize);
    void operateBtnClicked(QAbstractButton* sender);

    [[nodiscard]] RVButton* downBtn() const { return m_downBtn; }
    [[nodiscard]] RVButton* externalOpenBtn() const { return m_externalOpenBtn; }
    [[nodiscard]] RVButton* transmitBtn() const { return m_transmitBtn; }
    [[nodiscard]] RVButton* closeBtn() const { return m_closeBtn; }
    [[nodiscard]] QProgressBar* progressView() const { return m_progressView; }
    [[nodiscard]] QLabel* progressLabel() const { return m_progressLabel; }

    static constexpr int kHeight = 50;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RVButton* makeButton(int tag);

    int m_barStatus = kNotDownloaded;
    std::function<void(int)> m_operationHandle;
    RVButton* m_downBtn = nullptr;
    RVButton* m_externalOpenBtn = nullptr;
    RVButton* m_transmitBtn = nullptr;
    RVButton* m_closeBtn = nullptr;
    QProgressBar* m_progressView = nullptr;
    QLabel* m_progressLabel = nullptr;
};
