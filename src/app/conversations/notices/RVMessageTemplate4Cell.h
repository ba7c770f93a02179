#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;
class RVNoticeLinkArea;

// Notice card 4: a title and a text of several lines, 3 points apart.
class RVMessageTemplate4Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate4Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) override;

    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_expendView; }

protected:
    double layoutContainer(double width) override;

private:
    void setupContainerViews();
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    RVNoticeLinkArea* m_expendView = nullptr;
};
