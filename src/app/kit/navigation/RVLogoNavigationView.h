#pragma once

#include <QWidget>

#include <functional>

class ImageSequenceView;
class RVButton;

// A bar with the brand logo's place on the left and a close button. Style 0: black close icon;
// 1: white; 2: black, no logo. The logo itself stays hidden in every style; it only places the
// close button.
class RVLogoNavigationView : public QWidget {
    Q_OBJECT
public:
    RVLogoNavigationView(const QRect& frame, int style, QWidget* parent = nullptr);

    void setDidClickCancelBlock(std::function<void()> block) { m_didClickCancelBlock = std::move(block); }
    [[nodiscard]] ImageSequenceView* iconImageView() const { return m_iconImageView; }
    [[nodiscard]] RVButton* cancelBtn() const { return m_cancelBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageSequenceView* m_iconImageView = nullptr;
    RVButton* m_cancelBtn = nullptr;
    std::function<void()> m_didClickCancelBlock;
};
