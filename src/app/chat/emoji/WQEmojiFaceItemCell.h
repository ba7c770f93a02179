#pragma once

#include "WQEmojiBaseCell.h"

class AnimatedImageView;
class QFont;
class QLabel;

// One face of the face page, 45 x 45: a system emoji as its character, shrunk to fit, any
// other face as the animated picture of its name (its still picture when it has none).
class WQEmojiFaceItemCell : public WQEmojiBaseCell {
    Q_OBJECT
public:
    explicit WQEmojiFaceItemCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setEmojiItem(std::shared_ptr<const WQEmoji> item) override;
    [[nodiscard]] AnimatedImageView* imageView() const { return m_imageView; }
    [[nodiscard]] QLabel* emojiLabel() const { return m_emojiLabel; }
    // The label's font for an emoji: 35 at most, smaller until the text fits the face's width.
    [[nodiscard]] static QFont fittedEmojiFont(const QString& text);

    static constexpr int kFaceSide = 36;
    static constexpr int kMinimumEmojiSize = 10;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AnimatedImageView* m_imageView;
    QLabel* m_emojiLabel;
};
