/*
 * Declares a cell that shows one conversation and can double as the list's header.
 * configWithUser() may be called again and again on the same cell, with prepareForReuse() in
 * between when it moves to another conversation. The getters hand out the child views themselves,
 * not copies.
 */
#pragma once

#include "RVChatListItem.h"
#include "UITableViewCell.h"

class QLabel;
class UIImageView;

// A conversation in the chat screen's side list (and that list's header): avatar, name and the
// unread badge. As a header it ignores touches.
class WQRecentContactCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit WQRecentContactCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void configWithUser(const RVChatListItem& user);
    void prepareForReuse() override;
    void setIsHeaderView(bool isHeaderView);
    [[nodiscard]] bool isHeaderView() const { return m_isHeaderView; }

    [[nodiscard]] UIImageView* hdIcon() const { return m_hdIcon; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* numL() const { return m_numL; }
    [[nodiscard]] UIImageView* numberBackgroudView() const { return m_numberBackgroudView; }
    [[nodiscard]] UIImageView* mPlaceView() const { return m_placeView; }
    [[nodiscard]] UIImageView* mLogoImageView() const { return m_logoImageView; }
    // Keeps its last value while the badge is hidden, so it does not tell whether a badge is
    // showing.
    [[nodiscard]] int badgeWidth() const { return m_badgeWidth; }

    static inline const QString kRedDotImage = QStringLiteral("消息_红点");

protected:
    void layoutContentView() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void configCellHeadView(const RVChatListItem& user);
    void configUnReadCount(const RVChatListItem& user);

    // The child views are created with the content view as parent, so Qt deletes them with it and
    // the cell must not.
    UIImageView* m_hdIcon;
    QLabel* m_nameLabel;
    QLabel* m_numL;
    UIImageView* m_numberBackgroudView;
    UIImageView* m_placeView;
    UIImageView* m_logoImageView;
    // Gives the layout a usable width before the first configWithUser().
    int m_badgeWidth = 13;
    bool m_isHeaderView = false;
};
