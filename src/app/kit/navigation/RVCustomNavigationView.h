#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class RVButton;

// The bar that screens without the system bar place at their top: back button, title and an
// optional right button. Style 0: dark content on a light background; 1: white content.
// A tap with no block set does nothing (the view never pops by itself).
class RVCustomNavigationView : public QWidget {
    Q_OBJECT
public:
    RVCustomNavigationView(const QString& title, int style, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const { return m_title; }
    void setupRightBtnWithNormalImage(const QString& normalImage, const QString& highImage);
    void setDidClickBackBtnBlock(std::function<void()> block) { m_didClickBackBtnBlock = std::move(block); }
    void setDidClickRightBtnBlock(std::function<void()> block) { m_didClickRightBtnBlock = std::move(block); }

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] RVButton* backBtn() const { return m_backBtn; }
    [[nodiscard]] RVButton* rightBtn() const { return m_rightBtn; }
    // A white backdrop at alpha 0 behind everything, made on first request.
    QWidget* navBigView();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString m_title;
    std::function<void()> m_didClickBackBtnBlock;
    std::function<void()> m_didClickRightBtnBlock;
    QLabel* m_titleLabel = nullptr;
    RVButton* m_backBtn = nullptr;
    RVButton* m_rightBtn = nullptr;
    QWidget* m_navBigView = nullptr;
};
