#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// One row of the about page: a title, an arrow and a bottom line inset on both sides.
class RVAboutItemCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVAboutItemCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                             const QString& reuseIdentifier = QStringLiteral("kRVAboutItemCellIdentifier"));

    // Every row shows its bottom line, the last one too.
    void configTitle(const QString& title, bool isLast);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }
    static constexpr double kHeight = 54; // 17 + 20 + 17

protected:
    void layoutContentView() override;

private:
    void setupViews();

    QLabel* m_titleLabel = nullptr;
    UIImageView* m_arrowView = nullptr;
    QWidget* m_bottomLine = nullptr;
};
