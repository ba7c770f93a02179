#pragma once

#include "AttributedString.h"
#include "RVContactItem.h"
#include "UITableViewCell.h"

class AttributedLabel;
class QLabel;
class UIImageView;

// A search result of the contact picker: avatar, the name with the typed text picked out in
// colour, and where the contact comes from.
class RVContactSearchCell : public UITableViewCell {
    Q_OBJECT
public:
    explicit RVContactSearchCell(UITableViewCellStyle style = UITableViewCellStyle::Subtitle,
                                 const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void configList(const RVContactItem& contact, const QString& searchKey);
    // The text with the first literal occurrence of the key coloured; plain without one.
    [[nodiscard]] static AttributedString highlightedSearchKeyWithOriginalText(const QString& text,
                                                                               const QString& searchKey);

    [[nodiscard]] UIImageView* avatarView() const { return m_avatarView; }
    [[nodiscard]] AttributedLabel* nameLabel() const { return m_nameLabel; }
    [[nodiscard]] QLabel* sourceLabel() const { return m_sourceLabel; }

protected:
    void layoutContentView() override;

private:
    UIImageView* m_avatarView;
    AttributedLabel* m_nameLabel;
    QLabel* m_sourceLabel;
};
