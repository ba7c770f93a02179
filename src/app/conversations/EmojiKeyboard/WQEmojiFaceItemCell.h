#pragma once

#include "WQEmojiBaseCell.h"

class AnimatedImageView;
class QLabel;

// One face of the face page, 45 x 45: a system emoji as its character, any other face as the
// picture of its name.
class WQEmojiFaceItemCell : public WQEmojiBaseCell {
    Q_OBJECT
public:
    explicit WQEmojiFaceItemCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setEmojiItem(std::shared_ptr<const WQEmoji> item) override;
    [[nodiscard]] AnimatedImageView* imageView() const { return m_imageView; }
    [[nodiscard]] QLabel* emojiLabel() const { return m_emojiLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AnimatedImageView* m_imageView;
    QLabel* m_emojiLabel;
};
