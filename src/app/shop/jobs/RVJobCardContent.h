#pragma once

#include <QObject>

class AttributedLabel;
class AttributedString;
class QLabel;
class QWidget;
class RVGradientButton;
class RVJobTagView;
struct RVFindJobListItem;

// What a job shows inside its card, shared by the jobs tab's row and the home carousel's card:
// title and people wanted, pay per day, the "销售" and "急招" tags, the take-order button, a
// rule, and the working time and place. The views are children of the card, which owns them.
class RVJobCardContent {
public:
    explicit RVJobCardContent(QWidget* card);

    // Replaces everything shown, tags included.
    void configList(const RVFindJobListItem& item);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* limitLabel() const { return m_limitLabel; }
    [[nodiscard]] AttributedLabel* priceLabel() const { return m_priceLabel; }
    [[nodiscard]] QLabel* dateLabel() const { return m_dateLabel; }
    [[nodiscard]] RVGradientButton* jobBtn() const { return m_jobBtn; }

    // The card's height when its time-and-place text is this wide.
    [[nodiscard]] int cardHeightForWidth(int cardWidth) const;

    // The pay text: "min-max" and "元/天", with "+提成" when a commission is paid on top.
    [[nodiscard]] static AttributedString priceText(const QString& minSalary, const QString& maxSalary,
                                                    bool isPercent);

    static constexpr int kInset = 16;

private:
    RVJobTagView* addTag(const QString& title, QWidget* after);

    QWidget* m_card;
    QLabel* m_titleLabel;
    QLabel* m_limitLabel;
    AttributedLabel* m_priceLabel;
    RVGradientButton* m_jobBtn;
    QWidget* m_rule;
    QLabel* m_dateLabel;
};
