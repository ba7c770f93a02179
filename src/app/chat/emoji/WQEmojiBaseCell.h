#pragma once

#include "UICollectionViewCell.h"
#include "WQEmoji.h"

#include <QImage>

#include <memory>

class UIImageView;

// Base of the keyboard's item cells: the item, and a background image view that shows the
// highlight image while the highlight is on.
class WQEmojiBaseCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit WQEmojiBaseCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    virtual void setEmojiItem(std::shared_ptr<const WQEmoji> item);
    [[nodiscard]] const std::shared_ptr<const WQEmoji>& emojiItem() const { return m_emojiItem; }
    [[nodiscard]] UIImageView* bgView() const { return m_bgView; }
    void setHighlightImage(const QImage& image) { m_highlightImage = image; }
    [[nodiscard]] const QImage& highlightImage() const { return m_highlightImage; }
    void setShowHighlightImage(bool show);
    [[nodiscard]] bool showHighlightImage() const { return m_showHighlightImage; }
    // Whether a tap on the cell counts (a sticker still loading cannot be picked).
    [[nodiscard]] virtual bool takesTouches() const { return true; }

protected:
    void resizeEvent(QResizeEvent* event) override;

    std::shared_ptr<const WQEmoji> m_emojiItem;

private:
    UIImageView* m_bgView;
    QImage m_highlightImage;
    bool m_showHighlightImage = false;
};
