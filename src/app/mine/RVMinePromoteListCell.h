#pragma once

#include "AttributedString.h"
#include "RVMinePromoteListItem.h"
#include "UITableViewCell.h"

class AttributedLabel;
class QLabel;
class UIImageView;

// A member the user brought in: avatar, nickname and what the member ordered.
class RVMinePromoteListCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVMinePromoteListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVMinePromoteListCell"));

    void configList(const RVMinePromoteListItem& item);
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] AttributedLabel* infoLabel() const { return m_infoLabel; }
    [[nodiscard]] UIImageView* indicatorView() const { return m_indicatorView; }

    // "已下单%d单，奖金¥%@", then "，已失效¥%@" in a lighter grey when something lapsed: the row's
    // line, and the head of the member's order list.
    [[nodiscard]] static AttributedString summaryText(const RVMinePromoteListItem& item);

    static constexpr double kHeight = 78;

protected:
    void layoutContentView() override;

private:
    UIImageView* m_avatarView;
    QLabel* m_nameLabel;
    AttributedLabel* m_infoLabel;
    UIImageView* m_indicatorView;
};
