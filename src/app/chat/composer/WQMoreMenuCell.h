/*
 * Holds a slot's state: the optional item decides between a function and padding, and the click
 * block carries a press outward together with that item.
 */
#pragma once

#include "RVButton.h"
#include <QLabel>

#include "UICollectionViewCell.h"
#include "WQMoreMenuItem.h"

#include <QPointer>

#include <functional>
#include <optional>

// One slot of the more panel: an icon button over its title, or an empty, untappable slot.
class WQMoreMenuCell : public UICollectionViewCell {
    Q_OBJECT
public:
    using ClickBlock = std::function<void(const WQMoreMenuItem& item)>;

    explicit WQMoreMenuCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void setItem(const std::optional<WQMoreMenuItem>& item);
    [[nodiscard]] const std::optional<WQMoreMenuItem>& item() const { return m_item; }
    // Replaces the earlier block, so a reused cell reports to whoever filled it last.
    void setClickBlock(ClickBlock block) { m_clickBlock = std::move(block); }
    void iconButtonDown();

    [[nodiscard]] RVButton* iconButton() const { return m_iconButton; }
    [[nodiscard]] QWidget* redPointView() const { return m_redPointView; }
    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Empty for a padding slot. iconButtonDown() passes a reference to this value, so a block that
    // needs the item later must copy it.
    std::optional<WQMoreMenuItem> m_item;
    ClickBlock m_clickBlock;
    QPointer<RVButton> m_iconButton;
    QPointer<QWidget> m_redPointView;
    QPointer<QLabel> m_titleLabel;
};
