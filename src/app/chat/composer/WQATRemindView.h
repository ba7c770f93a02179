#pragma once

#include "UIImageView.h"
#include <QLabel>

#include "RVButton.h"
#include "RVContactItem.h"
#include "RVMessageItem.h"

#include <QPointer>

#include <memory>

// A small badge that points the user to a message worth jumping to: a mention of the user, a
// message to all members, a reply to the user (the sender's avatar and a text), or a count of
// new messages. Taps are the creator's to handle.
class WQATRemindView : public RVButton {
    Q_OBJECT
public:
    enum Kind : quint64 { AtMe = 1, AllMembers = 2, ReplyToMe = 3 };
    static constexpr int kMaxCount = 999;

    WQATRemindView(const QRect& frame, quint64 type, const RVContactItem& user, int num,
                   QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<RVMessageItem>& message() const { return m_message; }
    void setMessage(std::shared_ptr<RVMessageItem> message) { m_message = std::move(message); }

    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] UIImageView* arrowView() const { return m_arrowView; }
    void didClickPan();

private:
    void createATView(const RVContactItem& user);
    void createApplyView(const RVContactItem& user, const QString& title);
    void createScrollTopView(int num);
    void addAvatar(const RVContactItem& user);
    QLabel* addLabel(const QRect& frame, double fontSize, const QColor& color, const QString& text);

    std::shared_ptr<RVMessageItem> m_message;
    QPointer<UIImageView> m_avatarView;
    QPointer<QLabel> m_titleLabel;
    QPointer<UIImageView> m_arrowView;
};
