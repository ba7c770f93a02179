#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class RVButton;

// The goods detail's own top bar. Over the banner only a back button with its own backdrop
// shows on a clear bar; as the page scrolls it fades into an opaque light bar with a plain back
// button and the tabs "商品" and "详情", the selected one underlined.
class RVGoodsDetailMenuView : public QWidget {
    Q_OBJECT
public:
    explicit RVGoodsDetailMenuView(QWidget* parent = nullptr);

    // 0 clear with the front layer only; 1 and above opaque with the back layer only.
    void configTopBarViewStatus(double fraction);
    // 0 "商品"; 1 (or 2) "详情".
    void configTopBarViewSelectStatus(int index);
    void configRedPointViewShow(bool show);
    // The page's name, which its back buttons (where the focus lands as the page comes) carry
    // as their description, as a navigation bar's back button does.
    void setPageTitle(const QString& title);

    [[nodiscard]] int currentIndex() const { return m_currentIndex; }
    [[nodiscard]] double fraction() const { return m_fraction; }
    [[nodiscard]] QWidget* frontMenuContainerView() const { return m_front; }
    [[nodiscard]] QWidget* behindMenuContainerView() const { return m_behind; }
    [[nodiscard]] QWidget* redPointView() const { return m_redPoint; }
    [[nodiscard]] QLabel* leftLabel() const { return m_leftLabel; }
    [[nodiscard]] QLabel* rightLabel() const { return m_rightLabel; }
    [[nodiscard]] QWidget* statusLineView() const { return m_statusLine; }
    [[nodiscard]] RVButton* frontBackButton() const { return m_frontBack; }
    [[nodiscard]] RVButton* behindBackButton() const { return m_behindBack; }

    std::function<void()> clickBackBtnBlock;
    std::function<void()> clickQuickEntryBtnBlock;
    std::function<void(int index)> clickTabIndexBlock;

    void didClickLeftLabel();
    void didClickRightLabel();

    static constexpr double kLineAnimationSeconds = 0.3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void didClickLeftBtn();
    void didClickMoreBtn();
    void styleLabels();
    [[nodiscard]] QRect lineFrame() const;

    QWidget* m_front;
    QWidget* m_behind;
    RVButton* m_frontBack;
    RVButton* m_frontMore;
    RVButton* m_behindBack;
    RVButton* m_behindMore;
    QLabel* m_leftLabel;
    QLabel* m_centerLabel;
    QLabel* m_rightLabel;
    QWidget* m_statusLine;
    QWidget* m_redPoint;
    int m_currentIndex = 0;
    double m_fraction = 0;
};
