#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// One row of the settings list: a title, an optional value on the right and an arrow.
class RVSetListCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVSetListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                           const QString& reuseIdentifier = QStringLiteral("RVSettingCell"));

    // Kinds 0 to 5 (see the settings list); another kind leaves the row as it was. The account's
    // phone and binding state are read now.
    void configSettingCell(int kind);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* contentLabel() const { return m_contentLabel; }
    [[nodiscard]] UIImageView* mAccessoryView() const { return m_mAccessoryView; }
    [[nodiscard]] QWidget* lineView() const { return m_lineView; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    static constexpr double kHeight = 60;

protected:
    void layoutContentView() override;

private:
    void commonInit();

    QLabel* m_titleLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    UIImageView* m_mAccessoryView = nullptr;
    QWidget* m_lineView = nullptr;
};
