/*
 * Declares a logo bar that keeps plain pointers to its child widgets and hands them out through
 * getters. The constructor fills those pointers, and resizeEvent relies on them being set.
 */
#pragma once

#include <QWidget>

#include <functional>

class ImageSequenceView;
class QLabel;
class RVButton;

// The larger logo bar, with a bold text right of the logo's place and a close button.
class RVBigLogoNavigationView : public QWidget {
    Q_OBJECT
public:
    RVBigLogoNavigationView(const QRect& frame, int style, QWidget* parent = nullptr);

    void setRightTitle(const QString& title);
    [[nodiscard]] QString rightTitle() const { return m_rightTitle; }
    // Replaces any earlier block; an empty one makes the close button do nothing.
    void setDidClickCancelBlock(std::function<void()> block) { m_didClickCancelBlock = std::move(block); }
    // The logo starts hidden and this class does not show it, so a caller that wants it visible
    // does so through this pointer.
    [[nodiscard]] ImageSequenceView* iconImageView() const { return m_iconImageView; }
    [[nodiscard]] QLabel* rightLabel() const { return m_rightLabel; }
    [[nodiscard]] RVButton* cancelBtn() const { return m_cancelBtn; }

    // Width divided by height of the logo.
    static constexpr double kLogoAspect = 5.378;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_rightTitle;
    ImageSequenceView* m_iconImageView = nullptr;
    QLabel* m_rightLabel = nullptr;
    RVButton* m_cancelBtn = nullptr;
    std::function<void()> m_didClickCancelBlock;
};
