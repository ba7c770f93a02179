#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// A general row: a title on the left, a subtitle right-aligned before an arrow, and a bottom
// line whose left inset the list chooses (the last row's line runs the full width).
class RVGeneralSubTitleCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVGeneralSubTitleCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVGeneralSubTitleCell"));

    void configTitle(const QString& title, const QString& subTitle);
    void setLineLeftInset(int inset);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* subTitleLabel() const { return m_subTitleLabel; }
    [[nodiscard]] QWidget* lineView() const { return m_lineView; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    static constexpr double kHeight = 60;

protected:
    void layoutContentView() override;

private:
    void setupViews();

    QLabel* m_titleLabel = nullptr;
    QLabel* m_subTitleLabel = nullptr;
    UIImageView* m_arrowView = nullptr;
    QWidget* m_lineView = nullptr;
    int m_lineLeftInset = 15;
};
