#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;

// Notice card 5: one large centred amount with its kind, between a title and a closing text.
class RVMessageTemplate5Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate5Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

    [[nodiscard]] AttributedLabel* amountLabel() const { return m_amountLabel; }
    [[nodiscard]] AttributedLabel* typeLabel() const { return m_typeLabel; }

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;

private:
    AttributedLabel* m_amountLabel = nullptr;
    AttributedLabel* m_typeLabel = nullptr;
};
