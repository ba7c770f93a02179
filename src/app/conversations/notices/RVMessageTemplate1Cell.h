#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;
class RVNoticeLinkArea;

// Notice card 1: two figures side by side, each with a tip below, a title and a closing text.
class RVMessageTemplate1Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate1Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) override;

    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* orderAmountLabel() const { return m_orderAmountLabel; }
    [[nodiscard]] AttributedLabel* tipLabel1() const { return m_tipLabel1; }
    [[nodiscard]] AttributedLabel* offAmountLabel() const { return m_offAmountLabel; }
    [[nodiscard]] AttributedLabel* tipLabel2() const { return m_tipLabel2; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_expendView; }

protected:
    double layoutContainer(double width) override;

private:
    void setupContainerViews();
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_orderAmountLabel = nullptr;
    AttributedLabel* m_tipLabel1 = nullptr;
    AttributedLabel* m_offAmountLabel = nullptr;
    AttributedLabel* m_tipLabel2 = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    RVNoticeLinkArea* m_expendView = nullptr;
};
