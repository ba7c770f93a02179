#pragma once

#include "RVArrowRowCell.h"

// The rows of the settings list, in the order of their titles.
enum class RVSettingRow { AccountSecurity, Phone, CollectionAccount, PrivacyPolicy, About, Logout };

// One row of the settings list: a title, an optional value on the right and an arrow.
class RVSetListCell : public RVArrowRowCell {
    Q_OBJECT
public:
    explicit RVSetListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                           const QString& reuseIdentifier = QStringLiteral("RVSettingCell"));

    // A value outside the rows leaves the row as it was. The account's phone and binding state
    // are read now.
    void configSettingCell(RVSettingRow row);

    [[nodiscard]] QLabel* contentLabel() const { return m_valueLabel; }
    [[nodiscard]] UIImageView* mAccessoryView() const { return m_arrowView; }

protected:
    void layoutContentView() override;
};
