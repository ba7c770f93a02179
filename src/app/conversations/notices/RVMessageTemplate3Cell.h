#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;
class RVNoticeLinkArea;

// Notice card 3: a title, a text and a one-line closing tip.
class RVMessageTemplate3Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate3Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) override;

    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] AttributedLabel* tipLabel() const { return m_tipLabel; }
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_expendView; }

protected:
    double layoutContainer(double width) override;

private:
    void setupContainerViews();
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    AttributedLabel* m_tipLabel = nullptr;
    RVNoticeLinkArea* m_expendView = nullptr;
};
