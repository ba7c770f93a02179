#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class RVButton;

// A bar with a centred title and a close button on the right.
class RVCustomCancelNavigationView : public QWidget {
    Q_OBJECT
public:
    explicit RVCustomCancelNavigationView(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    [[nodiscard]] QString title() const { return m_title; }
    // Runs when the close button is tapped.
    void setDidClickBackBtnBlock(std::function<void()> block) { m_didClickBackBtnBlock = std::move(block); }

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] RVButton* cancelBtn() const { return m_cancelBtn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_title;
    std::function<void()> m_didClickBackBtnBlock;
    QLabel* m_titleLabel = nullptr;
    RVButton* m_cancelBtn = nullptr;
};
