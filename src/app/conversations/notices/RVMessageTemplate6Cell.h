#pragma once

#include "RVBaseMessageCell.h"

#include <functional>
#include <vector>

class AttributedLabel;

// Notice card for template id "8": a title, then a sub-title, an info text and a reason text
// when the data holds them, then one tappable row per entry of the notice's link list, then the
// link area. Link rows live from one binding to the next.
class RVMessageTemplate6Cell : public RVBaseMessageCell {
    Q_OBJECT
public:
    using TapLinkListViewBlock =
        std::function<void(const std::shared_ptr<RVNoticeMessageItem>& notice, int index)>;

    explicit RVMessageTemplate6Cell(UITableViewCellStyle style, const QString& reuseIdentifier,
                                    QWidget* parent = nullptr);

    void setTapLinkListViewBlock(TapLinkListViewBlock block) { m_tapLinkListViewBlock = std::move(block); }
    // What a tap on the link row with this tag (index + 1) does.
    void tapLinkView(int tag);

    [[nodiscard]] AttributedLabel* infoLabel() const { return m_infoLabel; }
    [[nodiscard]] AttributedLabel* reasonLabel() const { return m_reasonLabel; }
    [[nodiscard]] const std::vector<QWidget*>& linkRows() const { return m_linkRows; }

    static constexpr double kLinkRowHeight = 44;
    static constexpr double kInfoLineSpacing = 8;

protected:
    void fillTemplate(const QVariantMap& data) override;
    double layoutContainer(double width) override;

private:
    QWidget* factoryLinkViewWithValues(const QVariantMap& values, int index);

    AttributedLabel* m_infoLabel = nullptr;
    AttributedLabel* m_reasonLabel = nullptr;
    std::vector<QWidget*> m_linkRows;
    TapLinkListViewBlock m_tapLinkListViewBlock;
};
