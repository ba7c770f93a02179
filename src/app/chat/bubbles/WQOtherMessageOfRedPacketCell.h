#pragma once

#include "WQOtherBaseMessageCell.h"

class QLabel;
class UIImageView;

// A one-line notice in the chat: in this system, that a message was recalled.
class WQOtherMessageOfRedPacketCell : public WQOtherBaseMessageCell {
    Q_OBJECT
public:
    explicit WQOtherMessageOfRedPacketCell(
        UITableViewCellStyle style = UITableViewCellStyle::Default,
        const QString& reuseIdentifier = QStringLiteral("WQOtherMessageOfRedPacketCell"),
        QWidget* parent = nullptr);

    void configOtherMessage(const Message& message, qint64 chatType, bool isEditing,
                            bool isChatSkinEnable) override;

    // "你撤回了一条消息" for the signed-in user's own recall, else "对方撤回了一条消息".
    [[nodiscard]] static QString recallText(const RVMessageItem& message);

    [[nodiscard]] UIImageView* messageContentView() const { return m_messageContentView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] UIImageView* redPacketIconView() const { return m_redPacketIconView; }

private:
    void layoutNotice();

    UIImageView* m_messageContentView = nullptr;
    QLabel* m_titleLabel = nullptr;
    UIImageView* m_redPacketIconView = nullptr;
};
