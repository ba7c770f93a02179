#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class RVButton;
class UIActivityIndicatorView;

// The chat list's own title bar: a bold centred title with a clear-unread button at its right
// end and an (idle) activity indicator at its left; with type 1 also a search button at the
// right edge. 88 high on a notched phone, else 64; the owner sizes it.
class RVBigTitleNavigationView : public QWidget {
    Q_OBJECT
public:
    RVBigTitleNavigationView(const QString& title, quint64 naviType, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] quint64 naviType() const { return m_naviType; }
    void setBottomLineHide(bool hide);
    [[nodiscard]] bool bottomLineHide() const { return m_bottomLineHide; }

    void setDidClickSearchBtnBlock(std::function<void()> block) {
        m_didClickSearchBtnBlock = std::move(block);
    }
    void setDidClickScanBtnBlock(std::function<void()> block) { m_didClickScanBtnBlock = std::move(block); }
    void setDidClickClearBtnBlock(std::function<void()> block) { m_didClickClearBtnBlock = std::move(block); }

    void clearBtnClick();
    void clickSearchBtn();
    void clickScanBtn();

    [[nodiscard]] QLabel* bigTitleLabel() const { return m_bigTitleLabel; }
    [[nodiscard]] UIActivityIndicatorView* indicatorView() const { return m_indicatorView; }
    [[nodiscard]] RVButton* clearButton() const { return m_clearButton; }
    [[nodiscard]] RVButton* searchButton() const { return m_searchButton; }
    [[nodiscard]] QWidget* lineView() const { return m_lineView; }

    // The bar's height on the current device.
    [[nodiscard]] static int barHeight();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInit();

    QString m_title;
    quint64 m_naviType;
    bool m_bottomLineHide = false;
    std::function<void()> m_didClickSearchBtnBlock;
    std::function<void()> m_didClickScanBtnBlock;
    std::function<void()> m_didClickClearBtnBlock;
    UIActivityIndicatorView* m_indicatorView = nullptr;
    QLabel* m_bigTitleLabel = nullptr;
    RVButton* m_clearButton = nullptr;
    RVButton* m_searchButton = nullptr;
    QWidget* m_lineView = nullptr;
};
