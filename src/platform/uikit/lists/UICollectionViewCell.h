/*
 * A cell is one child widget that follows its size plus two state flags, which subclasses can
 * react to by overriding the virtual setters.
 */
#pragma once

#include "UICollectionReusableView.h"

// One item of a collection view. Subclasses put their views into contentView().
class UICollectionViewCell : public UICollectionReusableView {
    Q_OBJECT
public:
    explicit UICollectionViewCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* contentView() const { return m_contentView; }
    [[nodiscard]] bool isSelected() const { return m_selected; }
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    virtual void setSelected(bool selected);
    virtual void setHighlighted(bool highlighted);
    void prepareForReuse() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Created with the cell as its parent, so Qt deletes it along with the cell.
    QWidget* m_contentView;
    bool m_selected = false;
    bool m_highlighted = false;
};
