#pragma once

#include "RVFindJobListItem.h"
#include "UITableViewCell.h"

#include <functional>
#include <memory>

class RVJobCardContent;
class UIImageView;

// A job of the jobs tab: a white card over the list's grey background. Its button hands the
// job back to the list.
class RVFindJobListCell : public UITableViewCell {
    Q_OBJECT
public:
    RVFindJobListCell(UITableViewCellStyle style, const QString& reuseIdentifier, QWidget* parent = nullptr);
    ~RVFindJobListCell() override;

    void configList(const RVFindJobListItem& item);
    void clickJobBtn();
    void setClickJobBtnBlock(std::function<void(const RVFindJobListItem&)> block) {
        m_clickJobBtnBlock = std::move(block);
    }

    [[nodiscard]] const RVFindJobListItem& listItem() const { return m_listItem; }
    [[nodiscard]] UIImageView* contaienrView() const { return m_contaienrView; }
    [[nodiscard]] const RVJobCardContent& content() const { return *m_content; }

    [[nodiscard]] double fittingHeight(double width) override;

    inline static const QString kReuseIdentifier = QStringLiteral("RVFindJobListCell");

private:
    RVFindJobListItem m_listItem;
    std::function<void(const RVFindJobListItem&)> m_clickJobBtnBlock;
    UIImageView* m_contaienrView;
    std::unique_ptr<RVJobCardContent> m_content;
};
