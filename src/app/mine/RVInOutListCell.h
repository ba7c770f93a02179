#pragma once

#include "RVInOutListItem.h"
#include "UITableViewCell.h"

class AttributedLabel;
class QLabel;

// A movement of the balance: title, signed amount, time, the balance after it and a remark.
class RVInOutListCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVInOutListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const QString& reuseIdentifier = QStringLiteral("RVInOutListCell"));

    void configList(const RVInOutListItem& item);
    [[nodiscard]] double fittingHeight(double width) override;

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] AttributedLabel* amountLabel() const { return m_amountLabel; }
    [[nodiscard]] QLabel* dateLabel() const { return m_dateLabel; }
    [[nodiscard]] QLabel* finalAmountLabel() const { return m_finalAmountLabel; }
    [[nodiscard]] AttributedLabel* infoLabel() const { return m_infoLabel; }

    // "＋5" for money in, "-12.5" for money out, the bare number otherwise.
    [[nodiscard]] static QString signedMoney(const RVInOutListItem& item);

protected:
    void layoutContentView() override;

private:
    [[nodiscard]] double infoHeight(double width) const;

    QLabel* m_nameLabel;
    AttributedLabel* m_amountLabel;
    QLabel* m_dateLabel;
    QLabel* m_finalAmountLabel;
    AttributedLabel* m_infoLabel;
};
