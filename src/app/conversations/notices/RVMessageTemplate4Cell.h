#pragma once

#include "RVBaseMessageCell.h"

// Notice card 4: a title and a text of several lines, 3 points apart.
class RVMessageTemplate4Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate4Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;
};
