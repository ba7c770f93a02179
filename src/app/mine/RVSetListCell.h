#pragma once

#include "RVArrowRowCell.h"

// One row of the settings list: a title, an optional value on the right and an arrow.
class RVSetListCell : public RVArrowRowCell {
    Q_OBJECT
public:
    explicit RVSetListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                           const QString& reuseIdentifier = QStringLiteral("RVSettingCell"));

    // Kinds 0 to 5 (see the settings list); another kind leaves the row as it was. The account's
    // phone and binding state are read now.
    void configSettingCell(int kind);

    [[nodiscard]] QLabel* contentLabel() const { return m_valueLabel; }
    [[nodiscard]] UIImageView* mAccessoryView() const { return m_arrowView; }

protected:
    void layoutContentView() override;
};
