/*
 * Declares a strip cell that is either a placeholder or bound to one contact.
 */
#pragma once

#include "RVContactItem.h"
#include "UICollectionViewCell.h"

#include <memory>

class UIImageView;

// A picked contact's avatar in the picker's selection strip, 40 x 40.
class WQSelectionListColCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit WQSelectionListColCell(const QString& reuseIdentifier = {}, QWidget* parent = nullptr);

    void configWithMemberPlaceholder();
    void configWithChatListModel(std::shared_ptr<RVContactItem> contact);
    // Null before the first configuration and after configWithMemberPlaceholder(), so check it
    // before use.
    [[nodiscard]] const std::shared_ptr<RVContactItem>& chatListModel() const { return m_chatListModel; }
    [[nodiscard]] UIImageView* mHeadView() const { return m_headView; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_headView;
    // Shared ownership keeps the contact alive while the cell shows it.
    std::shared_ptr<RVContactItem> m_chatListModel;
};
