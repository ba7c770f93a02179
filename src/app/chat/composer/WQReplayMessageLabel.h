#pragma once

#include "KzEmojiLabel.h"

#include <memory>

struct RVMessageItem;

// The composer's quoted-reply strip: one line with the summary of the message being answered.
// contentS is that summary, first character included: it goes out as the quote's text.
class WQReplayMessageLabel : public KzEmojiLabel {
    Q_OBJECT
public:
    explicit WQReplayMessageLabel(QWidget* parent = nullptr);

    [[nodiscard]] const std::shared_ptr<RVMessageItem>& message() const { return m_message; }
    void setMessage(std::shared_ptr<RVMessageItem> message);
    [[nodiscard]] const QString& contentS() const { return m_contentS; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<RVMessageItem> m_message;
    QString m_contentS;
};
