#pragma once

#include "WQEmojiBaseCell.h"

class QLabel;

// A titled sticker (groups of types 2 and 6), 80 x 67: the picture above its name.
class WQEmojiImageTitleItemCell : public WQEmojiBaseCell {
    Q_OBJECT
public:
    explicit WQEmojiImageTitleItemCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setEmojiItem(std::shared_ptr<const WQEmoji> item) override;
    [[nodiscard]] UIImageView* imageView() const { return m_imageView; }
    [[nodiscard]] QLabel* label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_imageView;
    QLabel* m_label;
};
