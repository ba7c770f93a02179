#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;
class RVNoticeLinkArea;

// Notice card 5: one large centred amount with its kind, between a title and a closing text.
class RVMessageTemplate5Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate5Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) override;

    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* amountLabel() const { return m_amountLabel; }
    [[nodiscard]] AttributedLabel* typeLabel() const { return m_typeLabel; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_expendView; }

protected:
    double layoutContainer(double width) override;

private:
    void setupContainerViews();
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_amountLabel = nullptr;
    AttributedLabel* m_typeLabel = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    RVNoticeLinkArea* m_expendView = nullptr;
};
