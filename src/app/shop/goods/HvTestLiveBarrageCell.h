#pragma once

#include "HvLiveBarrageCell.h"
#include "RVHomePageRollingItem.h"

class AttributedLabel;
class UIImageView;

// The award cell of the home barrage: a dark pill with the earner's head picture, nickname and
// bonus; as wide as its text plus 38, 24 high.
class HvTestLiveBarrageCell : public HvLiveBarrageCell {
    Q_OBJECT
public:
    explicit HvTestLiveBarrageCell(QWidget* parent = nullptr);
    void setTestModel(const RVHomePageRollingItem& item);
    [[nodiscard]] const RVHomePageRollingItem& testModel() const { return m_testModel; }
    [[nodiscard]] AttributedLabel* nameLabel() const { return m_nameLabel; }

protected:
    void addOwnViews() override;
    void layoutFrameOfSubViews() override;
    void paintEvent(QPaintEvent* event) override;

private:
    RVHomePageRollingItem m_testModel;
    UIImageView* m_headImageView = nullptr;
    AttributedLabel* m_nameLabel = nullptr;
};
