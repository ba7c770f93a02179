#pragma once

#include "RVBaseMessageCell.h"

class UIImageView;
// Notice card 2: a banner picture (145 : 335, top corners curved), a title and a text.
class RVMessageTemplate2Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    explicit RVMessageTemplate2Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

    [[nodiscard]] UIImageView* picView() const { return m_picView; }

    static constexpr double kPictureRatio = 145.0 / 335.0;

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;

private:
    UIImageView* m_picView = nullptr;
};
