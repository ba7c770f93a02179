#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// A menu row of the mine page: a title and an arrow.
class RVMineCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVMineCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        const QString& reuseIdentifier = QStringLiteral("RVMineCell"));

    // Kinds 0 to 4 set their title; another kind leaves the title as it was.
    void configMineCell(quint64 kind, bool isLastIndex);
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }

    [[nodiscard]] static QString titleForKind(quint64 kind);
    static constexpr double kHeight = 60;

protected:
    void layoutContentView() override;

private:
    QLabel* m_titleLabel;
    UIImageView* m_mAccessoryView;
};
