#pragma once

#include "UITableViewCell.h"

#include <memory>

struct RVMessageItem;

// A centred chat row that belongs to no sender (a time separator, a notice): no avatar, no
// bubble, no gestures that lead anywhere.
class WQOtherBaseMessageCell : public UITableViewCell {
    Q_OBJECT
public:
    using Message = std::shared_ptr<RVMessageItem>;

    explicit WQOtherBaseMessageCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                    const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    // isChatSkinEnable: a chat background picture is on, so the row draws on a light pill.
    // Subclasses call the base first.
    virtual void configOtherMessage(const Message& message, qint64 chatType, bool isEditing,
                                    bool isChatSkinEnable);

    [[nodiscard]] const Message& message() const { return m_message; }
    [[nodiscard]] qint64 chatType() const { return m_chatType; }
    [[nodiscard]] bool isMyMessage() const { return m_isMyMessage; }
    [[nodiscard]] bool isEditingMessages() const { return m_isEditing; }

    static constexpr double kRowHeight = 48;

private:
    Message m_message;
    qint64 m_chatType = 0;
    bool m_isMyMessage = false;
    bool m_isEditing = false;
};
