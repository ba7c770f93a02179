#pragma once

#include "RVMineEarnListItem.h"
#include "UITableViewCell.h"

#include <functional>

class AttributedLabel;
class QLabel;
class RVRoundedBoxView;
class RVButton;
class UIImageView;

// An order of the income lists: goods picture, name and spec text, the bonus, the settlement
// state as a coloured word over a tinted remark box, and a share button.
class RVMineEarnListCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVMineEarnListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                const QString& reuseIdentifier = QStringLiteral("RVMineEarnListCell"));

    void configList(const RVMineEarnListItem& item);
    void setClickShareBtnBlock(std::function<void(const RVMineEarnListItem&)> block) {
        m_clickShareBtnBlock = std::move(block);
    }
    void clickShareBtn();

    [[nodiscard]] double fittingHeight(double width) override;

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* statusLabel() const { return m_statusLabel; }
    [[nodiscard]] QLabel* infoLabel() const { return m_infoLabel; }
    [[nodiscard]] AttributedLabel* amountLabel() const { return m_amountLabel; }
    [[nodiscard]] QLabel* remarkLabel() const { return m_remarkLabel; }
    [[nodiscard]] RVRoundedBoxView* remarkContainerView() const { return m_remarkContainerView; }
    [[nodiscard]] QColor remarkBoxColor() const { return m_remarkBoxColor; }
    [[nodiscard]] RVButton* shareBtn() const { return m_shareBtn; }

    // The state word and colours of a settlement state; an unknown state has no word and no colour.
    struct StatusLook {
        QString text;
        QColor textColor; // invalid: keep the previous colour
        QColor boxColor;
    };
    [[nodiscard]] static StatusLook lookForStatus(quint64 status);

protected:
    void layoutContentView() override;

private:
    [[nodiscard]] double remarkHeight(double width) const;
    void setStatusColor(const QColor& color);

    UIImageView* m_iconView;
    QLabel* m_nameLabel;
    QLabel* m_statusLabel;
    QLabel* m_infoLabel;
    AttributedLabel* m_amountLabel;
    RVButton* m_shareBtn;
    RVRoundedBoxView* m_remarkContainerView;
    QLabel* m_remarkLabel;
    QWidget* m_band;
    QColor m_remarkBoxColor;
    RVMineEarnListItem m_item;
    std::function<void(const RVMineEarnListItem&)> m_clickShareBtnBlock;
};
