#pragma once

#include <QWidget>

class RVButton;

class RVImageDisplayMenuViewDelegate {
public:
    virtual ~RVImageDisplayMenuViewDelegate() = default;
    virtual void playMenuDidClickSaveBtn() = 0;
    // Never sent: the bar has no list button.
    virtual void playMenuDidClickListBtn() = 0;
    virtual void playMenuDidClickMoreBtn() = 0;
    virtual void playMenuDidClickDownloadBtn() {}
};

// The bottom bar of the picture and GIF pages: view full size ("查看原图"), save and more. It
// only reports taps; its hosts decide what it shows.
class RVImageDisplayMenuView : public QWidget {
    Q_OBJECT
public:
    explicit RVImageDisplayMenuView(QWidget* parent = nullptr);

    void setDelegate(RVImageDisplayMenuViewDelegate* delegate) { m_delegate = delegate; }
    // Shown with "查看原图(size)", or "查看原图" for a count of 0 or less.
    void updateDownloadBtnDisplay(bool display, qint64 totalSize);
    void updateSaveBtnDisplay(bool display);

    [[nodiscard]] RVButton* downloadBtn() const { return m_downloadBtn; }
    [[nodiscard]] RVButton* saveBtn() const { return m_saveBtn; }
    [[nodiscard]] RVButton* moreBtn() const { return m_moreBtn; }

    static constexpr int kHeight = 50;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutButtons();

    RVImageDisplayMenuViewDelegate* m_delegate = nullptr;
    RVButton* m_downloadBtn;
    RVButton* m_saveBtn;
    RVButton* m_moreBtn;
};
