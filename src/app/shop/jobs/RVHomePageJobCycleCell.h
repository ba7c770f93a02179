#pragma once

#include "UICollectionViewCell.h"

#include <memory>

class RVJobCardContent;
class UIImageView;
struct RVFindJobListItem;

// One page of the home head's job carousel: a job on the "bg_homePage_job_container" card. It
// keeps no job and its button does nothing; a tap on the page is the carousel's to handle.
class RVHomePageJobCycleCell : public UICollectionViewCell {
    Q_OBJECT
public:
    explicit RVHomePageJobCycleCell(QWidget* parent = nullptr);
    ~RVHomePageJobCycleCell() override;

    void configList(const RVFindJobListItem& item);
    void clickJobBtn() {}

    [[nodiscard]] UIImageView* contaienrView() const { return m_contaienrView; }
    [[nodiscard]] const RVJobCardContent& content() const { return *m_content; }

    inline static const QString kReuseIdentifier = QStringLiteral("RVHomePageJobCycleCell");
    inline static const QString kCardImageName = QStringLiteral("bg_homePage_job_container");

private:
    UIImageView* m_contaienrView;
    std::unique_ptr<RVJobCardContent> m_content;
};
