#pragma once

#include "RVHomePageListItem.h"
#include "UITableViewCell.h"

#include <functional>

class QLabel;
class RVButton;
class UIImageView;

// The goods row of the goods lists: picture, name, description, price with the struck market
// price, how far below the market it lies, the lowest bonus, and a share button.
class RVHomePageListCell : public UITableViewCell {
    Q_OBJECT
public:
    RVHomePageListCell(UITableViewCellStyle style, const QString& reuseIdentifier, QWidget* parent = nullptr);

    void configList(const RVHomePageListItem& item);
    [[nodiscard]] const RVHomePageListItem& item() const { return m_item; }
    // Called with the row's item when its share button is tapped.
    std::function<void(const RVHomePageListItem& item)> clickShareBtnBlock;

    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* priceLabel() const { return m_priceLabel; }
    [[nodiscard]] QLabel* priceInfoLabel() const { return m_priceInfoLabel; }
    [[nodiscard]] QLabel* earnLabel() const { return m_earnLabel; }
    [[nodiscard]] RVButton* shareButton() const { return m_shareButton; }

    double fittingHeight(double width) override;

    inline static const QString kReuseIdentifier = QStringLiteral("RVHomePageListCell");
    inline static const QString kShareName = QStringLiteral("分享");
    static constexpr double kRowHeight = 154;

protected:
    void layoutContentView() override;

private:
    void clickShareBtn();

    RVHomePageListItem m_item;
    UIImageView* m_iconView;
    QLabel* m_nameLabel;
    QLabel* m_infoLabel;
    QLabel* m_priceLabel;
    QWidget* m_pill;
    UIImageView* m_pillImage;
    QLabel* m_priceInfoLabel;
    QWidget* m_capsule;
    QLabel* m_earnLabel;
    RVButton* m_shareButton;
};
