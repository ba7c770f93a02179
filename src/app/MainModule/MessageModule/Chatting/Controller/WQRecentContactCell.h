#pragma once

#include "UITableViewCell.h"

class QLabel;
class UIImageView;
struct RVChatListItem;

// A row of the side chat list beside a conversation: the partner's avatar with its unread
// count; as the list's header it stands for the open conversation on a grey background.
class WQRecentContactCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit WQRecentContactCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 const QString& reuseIdentifier = QStringLiteral("WQRecentContactCell"),
                                 QWidget* parent = nullptr);

    void configWithUser(const RVChatListItem* user);
    void setIsHeaderView(bool header);
    [[nodiscard]] bool isHeaderView() const { return m_isHeaderView; }

    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] UIImageView* rightImageView() const { return m_rightImageView; }
    [[nodiscard]] QWidget* unreadBadgeView() const { return m_unreadBadgeView; }
    [[nodiscard]] QLabel* unreadCountLabel() const { return m_unreadCountLabel; }

protected:
    void layoutContentView() override;

private:
    UIImageView* m_avatarView = nullptr;
    UIImageView* m_rightImageView = nullptr;
    QWidget* m_unreadBadgeView = nullptr;
    QLabel* m_unreadCountLabel = nullptr;
    bool m_isHeaderView = false;
};
