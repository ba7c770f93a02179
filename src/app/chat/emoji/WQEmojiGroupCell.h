#pragma once

#include "UICollectionViewCell.h"
#include "WQEmojiGroup.h"

#include <memory>

class UIImageView;

// A group's icon in the keyboard's bottom bar, 45 x 30, on a white rounded tile when selected.
class WQEmojiGroupCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit WQEmojiGroupCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setEmojiGroup(std::shared_ptr<const WQEmojiGroup> group);
    [[nodiscard]] const std::shared_ptr<const WQEmojiGroup>& emojiGroup() const { return m_group; }
    [[nodiscard]] UIImageView* groupIconView() const { return m_groupIconView; }
    void setSelected(bool selected) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<const WQEmojiGroup> m_group;
    UIImageView* m_groupIconView;
};
