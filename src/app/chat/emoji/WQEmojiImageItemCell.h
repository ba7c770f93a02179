#pragma once

#include "WQEmojiBaseCell.h"

// A sticker of a sticker page, 68 x 68. A sticker without its local file loads its remote
// picture and takes taps only once that picture has arrived.
class WQEmojiImageItemCell : public WQEmojiBaseCell {
    Q_OBJECT
public:
    explicit WQEmojiImageItemCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void configEmoji(std::shared_ptr<const WQEmoji> emoji);
    [[nodiscard]] UIImageView* imageView() const { return m_imageView; }
    [[nodiscard]] bool takesTouches() const override { return m_takesTouches; }
    void prepareForReuse() override;

    static inline const QString kAddStickerImage = QStringLiteral("WQ_收藏表情加号");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_imageView;
    bool m_takesTouches = false;
};
