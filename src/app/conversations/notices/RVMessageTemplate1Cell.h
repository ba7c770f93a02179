/*
 * Declares a card that adds four labels to the base card and overrides two of its steps:
 * fillTemplate takes the values from a map, and layoutContainer places the views for a given
 * width.
 */
#pragma once

#include "RVBaseMessageCell.h"

class AttributedLabel;

// Notice card 1: two figures side by side, each with a tip below, a title and a closing text.
class RVMessageTemplate1Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate1Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

    [[nodiscard]] AttributedLabel* orderAmountLabel() const { return m_orderAmountLabel; }
    [[nodiscard]] AttributedLabel* tipLabel1() const { return m_tipLabel1; }
    [[nodiscard]] AttributedLabel* offAmountLabel() const { return m_offAmountLabel; }
    [[nodiscard]] AttributedLabel* tipLabel2() const { return m_tipLabel2; }

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;

private:
    // Assigned in the constructor and not replaced later, so the pointers handed out by the
    // accessors stay the same when the card is filled again.
    AttributedLabel* m_orderAmountLabel = nullptr;
    AttributedLabel* m_tipLabel1 = nullptr;
    AttributedLabel* m_offAmountLabel = nullptr;
    AttributedLabel* m_tipLabel2 = nullptr;
};
