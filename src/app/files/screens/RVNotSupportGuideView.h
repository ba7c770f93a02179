#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>

class RVButton;
class UIImageView;

// Under an archive's info: the file cannot be previewed, two recommended apps to download
// (tags 0 and 1, reported through jumpAppsoreHandle), and how to open the file in one of them.
class RVNotSupportGuideView : public QWidget {
    Q_OBJECT
public:
    explicit RVNotSupportGuideView(QWidget* parent = nullptr);

    void setJumpAppsoreHandle(std::function<void(int tag)> handle) {
        m_jumpAppsoreHandle = std::move(handle);
    }
    void appBtnClicked(int tag);

    [[nodiscard]] RVButton* appButton(int tag) const { return tag == 0 ? m_kingBtn : m_zipBtn; }
    [[nodiscard]] QLabel* introLabel() const { return m_introLabel; }
    [[nodiscard]] QLabel* stepsLabel() const { return m_stepsLabel; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupViews();

    std::function<void(int)> m_jumpAppsoreHandle;
    QLabel* m_introLabel = nullptr;
    RVButton* m_kingBtn = nullptr;
    RVButton* m_zipBtn = nullptr;
    QLabel* m_stepsLabel = nullptr;
    UIImageView* m_guideView = nullptr;
};
