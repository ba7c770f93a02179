#pragma once

#include "RVHomePageRollingItem.h"
#include "RollingNoticeView.h"

class AttributedLabel;
class UIImageView;

// A row of the rolling award notice of the goods-list head: head picture, nickname and bonus.
class RVHomePageRollingCell : public RollingNoticeCell {
    Q_OBJECT
public:
    explicit RVHomePageRollingCell(const QString& reuseIdentifier, QWidget* parent = nullptr);
    void configList(const RVHomePageRollingItem& item);
    [[nodiscard]] AttributedLabel* infoLabel() const { return m_infoLabel; }

    inline static const QString kReuseIdentifier = QStringLiteral("RVHomePageRollingCell");

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    UIImageView* m_avatarView;
    AttributedLabel* m_infoLabel;
};
