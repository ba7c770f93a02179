#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;
class RVNoticeLinkArea;
class UIImageView;
// Notice card 2: a banner picture (145 : 335, top corners curved), a title and a text.
class RVMessageTemplate2Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate2Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);
    void configMessageTypeItem(const std::shared_ptr<RVNoticeMessageItem>& item) override;

    [[nodiscard]] UIImageView* picView() const { return m_picView; }
    [[nodiscard]] AttributedLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] AttributedLabel* subTitleLabel() const { return m_subTitleLabel; }

    static constexpr double kPictureRatio = 145.0 / 335.0;
    [[nodiscard]] RVNoticeLinkArea* expendView() const { return m_expendView; }

protected:
    double layoutContainer(double width) override;

private:
    void setupContainerViews();
    UIImageView* m_picView = nullptr;
    AttributedLabel* m_titleLabel = nullptr;
    AttributedLabel* m_subTitleLabel = nullptr;
    RVNoticeLinkArea* m_expendView = nullptr;
};
