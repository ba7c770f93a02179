#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// The account page's avatar row: "头像", the round avatar and an arrow.
class RVUserInfoSetHeadCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVUserInfoSetHeadCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                   const QString& reuseIdentifier = QStringLiteral("RVUserInfoSetHeadCell"));

    // The avatar from the image cache when it holds the account's address, else loaded from it
    // over the default avatar.
    void configAvatarCell();

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] double fittingHeight(double width) override {
        Q_UNUSED(width);
        return kHeight;
    }
    static constexpr double kHeight = 78; // 10 + 58 + 10

protected:
    void layoutContentView() override;

private:
    QLabel* m_titleLabel = nullptr;
    UIImageView* m_avatarView = nullptr;
    UIImageView* m_mAccessoryView = nullptr;
};
