#pragma once

#include "RVArrowRowCell.h"

// A general row: a title on the left, a subtitle right-aligned before an arrow, and a bottom
// line whose left inset the list chooses (the last row's line runs the full width).
class RVGeneralSubTitleCell : public RVArrowRowCell {
    Q_OBJECT
public:
    explicit RVGeneralSubTitleCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVGeneralSubTitleCell"));

    void configTitle(const QString& title, const QString& subTitle);

    [[nodiscard]] QLabel* subTitleLabel() const { return m_valueLabel; }

protected:
    void layoutContentView() override;
};
