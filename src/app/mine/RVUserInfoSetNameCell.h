#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// A text row of the account page: "昵称", "注册时间" or "注销账号" with its value.
class RVUserInfoSetNameCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVUserInfoSetNameCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVUserInfoSetNameCell"));

    // (0, 1) the nickname, (0, 2) the registration date, (1, 0) account deletion.
    void configCell(int row, int section);

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] QLabel* contentLabel() const { return m_contentLabel; }
    [[nodiscard]] UIImageView* mAccessoryView() const { return m_mAccessoryView; }
    [[nodiscard]] double fittingHeight(double width) override;

protected:
    void layoutContentView() override;

private:
    [[nodiscard]] int contentRight(int width) const;

    QLabel* m_titleLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    UIImageView* m_mAccessoryView = nullptr;
    bool m_isNameRow = false;
};
