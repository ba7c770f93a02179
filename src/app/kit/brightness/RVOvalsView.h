#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class RVButton;
class ImageSequenceView;

// A panel with a curved band across its top and a white area below; on request a bold centred
// title and a "取消" button over the band.
class RVOvalsView : public QWidget {
    Q_OBJECT
public:
    explicit RVOvalsView(QWidget* parent = nullptr);

    // A non-empty text sets its view (made on first use); an empty one leaves it as it is.
    void configTitle(const QString& title, const QString& cancelTitle);
    void setDidClickCancelBtn(std::function<void()> block) { m_didClickCancelBtn = std::move(block); }
    void didClickBackBtn();

    // The band's height: the screen width times 0.16, rounded up.
    [[nodiscard]] static double ovalsImageHeight();

    [[nodiscard]] QLabel* titleLabelIfMade() const { return m_titleLabel; }
    [[nodiscard]] RVButton* backBtnIfMade() const { return m_backBtn; }
    [[nodiscard]] QWidget* bottomBgView() const { return m_bottomBgView; }
    [[nodiscard]] ImageSequenceView* ovalsImageView() const { return m_ovalsImageView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* titleLabel();
    RVButton* backBtn();
    void relayout();

    ImageSequenceView* m_ovalsImageView = nullptr;
    QWidget* m_bottomBgView = nullptr;
    QLabel* m_titleLabel = nullptr;
    RVButton* m_backBtn = nullptr;
    std::function<void()> m_didClickCancelBtn;
};
