#pragma once

#include "RVChargebackReasonItem.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"
#include "UITableViewCell.h"

#include <QList>

#include <functional>

class QLabel;
class UICollectionView;

// The feedback form's type row: a title over the type chips. A tap flips the tapped type's
// choice, then tells the form before and after the chips are redrawn.
class RVChargebackReasonTypeCell : public UITableViewCell,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegate {
    Q_OBJECT
public:
    using ReasonBlock = std::function<void(const RVChargebackReasonItemPtr& item)>;

    explicit RVChargebackReasonTypeCell(
        UITableViewCellStyle style = UITableViewCellStyle::Default,
        const QString& reuseIdentifier = QStringLiteral("RVChargebackReasonTypeCell"));

    void configTitle(const QString& title);
    void configReasonCell(const QList<RVChargebackReasonItemPtr>& reasonList);
    void setDidPreClickReasonCellBlock(ReasonBlock block) { m_didPreClickReasonCellBlock = std::move(block); }
    void setDidClickReasonCellBlock(ReasonBlock block) { m_didClickReasonCellBlock = std::move(block); }

    [[nodiscard]] QLabel* titleLabel() const { return m_titleLabel; }
    [[nodiscard]] UICollectionView* mCollectionView() const { return m_mCollectionView; }
    [[nodiscard]] double chipAreaHeight() const { return m_chipAreaHeight; }
    [[nodiscard]] double fittingHeight(double width) override;

    // The chip size for a screen width: three a line, two on a 320-point screen.
    [[nodiscard]] static QSizeF chipSizeForScreenWidth(double screenWidth);

    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;

protected:
    void layoutContentView() override;

private:
    void commonInit();

    QLabel* m_titleLabel = nullptr;
    UICollectionView* m_mCollectionView = nullptr;
    QList<RVChargebackReasonItemPtr> m_reasonList;
    ReasonBlock m_didPreClickReasonCellBlock;
    ReasonBlock m_didClickReasonCellBlock;
    double m_chipAreaHeight = 87;
};
