#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// The menu rows of the mine page, in the order of their titles.
enum class RVMineRow { InOutList, IncomeRanking, Feedback, TermsAndRules, Settings };

// A menu row of the mine page: a title and an arrow.
class RVMineCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVMineCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        const QString& reuseIdentifier = QStringLiteral("RVMineCell"));

    // A value outside the rows leaves the title as it was.
    void configMineCell(RVMineRow row, bool isLastIndex);
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    [[nodiscard]] static QString titleForRow(RVMineRow row);
    static constexpr double kHeight = 60;

protected:
    void layoutContentView() override;

private:
    QLabel* m_titleLabel;
    UIImageView* m_mAccessoryView;
};
