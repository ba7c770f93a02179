#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;

// Notice card 3: a title, a text and a one-line closing tip.
class RVMessageTemplate3Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate3Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

    [[nodiscard]] AttributedLabel* tipLabel() const { return m_tipLabel; }

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;

private:
    AttributedLabel* m_tipLabel = nullptr;
};
