#pragma once

#include "KzEmojiLabel.h"
#include "WQBaseMessageCell.h"

#include <QSizeF>

#include <vector>

// The row of a text message: the message's display text in an emoji label inside the bubble
// and, when it quotes an earlier message, the quoted text above it. A tap on a web address
// opens the in-app web page, a tap on a phone number dials it, and a tap on the quoted part is
// reported to the gesture delegate.
class WQMessageOfTextCell : public WQBaseMessageCell, public KzEmojiLabelDelegate {
    Q_OBJECT
public:
    explicit WQMessageOfTextCell(UITableViewCellStyle style = UITableViewCellStyle::Default,
                                 const QString& reuseIdentifier = QStringLiteral("WQMessageOfTextCell"),
                                 QWidget* parent = nullptr);

    void configChateMessageCell(const Message& message, const IndexPath& msgIndexPath, qint64 chatType,
                                bool isEditing) override;
    void prepareForReuse() override;

    // Lays out the labels and the bubble for a message with or without a quoted part.
    void configApplyMessageContraint(bool hasApply);
    // A tap on the quoted part.
    void didRecgnizedApplyTap();

    bool kzEmojiLabelDidSelectLink(KzEmojiLabel* label, const QString& link,
                                   KzEmojiLabelLinkType type) override;

    [[nodiscard]] KzEmojiLabel* labelMessageContent() const { return m_labelMessageContent; }
    [[nodiscard]] KzEmojiLabel* labelApplyMessageContent() const { return m_labelApplyMessageContent; }
    // The sizes of the last bind.
    [[nodiscard]] QSizeF messageTextSize() const { return m_textSize; }
    [[nodiscard]] QSizeF applyTextSize() const { return m_applySize; }

    // Insets of the text inside the bubble, on the tail side and the other side.
    static constexpr int kTailSideInset = 15;
    static constexpr int kPlainSideInset = 12;
    static constexpr int kTextVerticalInset = 6;
    static constexpr int kMinTextWidth = 22;

    // A chat-text label as the bubbles show it: 16-point text wrapped by character, links
    // without @-mentions or topics, tapped links reported to the delegate.
    static KzEmojiLabel* makeMessageLabel(QWidget* parent, KzEmojiLabelDelegate* delegate);
    // Dials a phone number as a link shows it: "tel://" with the spaces taken out.
    static void openPhoneNumber(const QString& link);

private:
    [[nodiscard]] int leftInset() const;
    [[nodiscard]] int rightInset() const;
    [[nodiscard]] int bubbleWidth(bool hasApply) const;
    // Shows a text in one of the bubble's labels, which is labelWidth wide: a long one once it
    // has been laid out away from the window's thread.
    void showText(KzEmojiLabel* label, const QString& text, int labelWidth);
    // Gives the labels waiting for their layout the layouts that have come, without binding the
    // row again: its size is known, so nothing else of it changes.
    void showLaidOutTexts();

    // A label whose text is laid out away from the window's thread, and the text and width asked.
    struct WaitingLabel {
        KzEmojiLabel* label = nullptr;
        QString text;
        int width = 0;
    };

    KzEmojiLabel* m_labelMessageContent = nullptr;
    KzEmojiLabel* m_labelApplyMessageContent = nullptr;
    QSizeF m_textSize;
    QSizeF m_applySize;
    std::vector<WaitingLabel> m_waitingLabels;
};
