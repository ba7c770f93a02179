#pragma once

#include "RVChatListItem.h"
#include "UITableViewCell.h"

class QLabel;
class UIImageView;
class WQBubbleButton;

// One row of the chat list, 72 high: avatar, name, time, one line of the last message or the
// draft, the send state of the user's own last message, and the unread mark (a draggable
// numbered badge for chats, a plain red point for notice groups). Binding sets every view that
// depends on the row, so nothing of an earlier row survives a reuse.
class RVChatListCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVChatListCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                            const QString& reuseIdentifier = QStringLiteral("RVChatListCell"),
                            QWidget* parent = nullptr);

    void configForChatItem(const RVChatListItem& item);

    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] QLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* dateLabel() const { return m_dateLabel; }
    [[nodiscard]] QLabel* contentLabel() const { return m_contentLabel; }
    UIImageView* sendStateView();
    QWidget* redPointView();
    WQBubbleButton* bombButton();
    // The content label's insets from the avatar's right and from the row's right.
    [[nodiscard]] int contentLeading() const { return m_contentLeading; }
    [[nodiscard]] int contentTrailing() const { return m_contentTrailing; }
    // The text the content line shows, before it is cut to the row.
    [[nodiscard]] const QString& contentText() const { return m_contentText; }

    static constexpr double kRowHeight = 72;
    inline static const QString kDraftPrefix = QStringLiteral("[草稿] ");

protected:
    void layoutContentView() override;

private:
    void setupViews();
    void configBgColorForItem(const RVChatListItem& item);
    void configAvatorAndNameForItem(const RVChatListItem& item);
    void configContentAndDateForItem(const RVChatListItem& item);
    void configSendStateForItem(const RVChatListItem& item);
    void configUnReadCountForItem(const RVChatListItem& item);
    void showContent();

    UIImageView* m_avatarView = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_dateLabel = nullptr;
    QLabel* m_contentLabel = nullptr;
    UIImageView* m_sendStateView = nullptr;
    QWidget* m_redPointView = nullptr;
    WQBubbleButton* m_bombButton = nullptr;
    QString m_contentText;
    bool m_isDraft = false;
    int m_contentLeading = 12;
    int m_contentTrailing = 15;
};
