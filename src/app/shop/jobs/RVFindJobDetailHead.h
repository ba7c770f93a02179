#pragma once

#include <QWidget>

class AttributedLabel;
class QLabel;
class RVFindJobDetailItem;

// The head of the job detail: title, pay, people wanted with time and place, the description
// box, a grey band and the "接单信息" section title.
class RVFindJobDetailHead : public QWidget {
    Q_OBJECT
public:
    explicit RVFindJobDetailHead(QWidget* parent = nullptr);

    void reloadHead(const RVFindJobDetailItem& item);

    // The height the head takes at this width.
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* priceLabel() const { return m_priceLabel; }
    [[nodiscard]] QLabel* dateLabel() const { return m_dateLabel; }
    [[nodiscard]] QLabel* containerTitleLabel() const { return m_containerTitleLabel; }
    [[nodiscard]] AttributedLabel* containerInfoLabel() const { return m_containerInfoLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int boxHeightForWidth(int width) const;
    void updateBoxHeight();

    QLabel* m_titleLabel;
    AttributedLabel* m_priceLabel;
    QLabel* m_dateLabel;
    QWidget* m_box;
    QLabel* m_containerTitleLabel;
    AttributedLabel* m_containerInfoLabel;
    QWidget* m_band;
    QLabel* m_sectionLabel;
};
