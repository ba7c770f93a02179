/*
 * Declares a widget that shows a list of menu items as chips and acts as the data source and
 * delegate of the collection view inside it. Both interfaces are inherited privately, so the
 * callbacks serve the collection view and are not part of the widget's public use.
 */
#pragma once

#include "UICollectionView.h"

#include "RVInputMenuItem.h"
#include "UICollectionViewDataSource.h"
#include "UICollectionViewDelegate.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// The composer's quick-menu row: a horizontally scrolling row of chips. It only displays.
class RVInputMenuView : public QWidget, private UICollectionViewDataSource, private UICollectionViewDelegate {
    Q_OBJECT
public:
    // Used both for measuring the text and as the height of every chip.
    static constexpr double kChipHeight = 26;

    explicit RVInputMenuView(QWidget* parent = nullptr);
    ~RVInputMenuView() override;

    // Replaces the whole list; an empty list leaves no chips.
    void configDataList(const QList<RVInputMenuItem>& list);
    [[nodiscard]] const QList<RVInputMenuItem>& dataList() const { return m_dataList; }
    [[nodiscard]] UICollectionView* collectionView() const { return m_collectionView; }
    // The chip's size: the status text measured in the 12-point font, plus 41, by 26.
    [[nodiscard]] static QSizeF chipSize(const RVInputMenuItem& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int numberOfItemsInSection(UICollectionView* collectionView, int section) override;
    UICollectionViewCell* cellForItemAtIndexPath(UICollectionView* collectionView,
                                                 const IndexPath& indexPath) override;
    QSizeF sizeForItemAtIndexPath(UICollectionView* collectionView, const IndexPath& indexPath) override;

    QList<RVInputMenuItem> m_dataList;
    // Owned through the Qt parent; the QPointer turns null if the view is deleted first.
    QPointer<UICollectionView> m_collectionView;
};
