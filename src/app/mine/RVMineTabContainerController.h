#pragma once

#include "PagingListContainerView.h"
#include "UIViewController.h"

#include <QStringList>

class CategoryTitleView;
class PagingListContainerView;

// A titled screen of tabs over one list each (my income, my promotion): a white title bar 51
// high with equal title cells and an indicator line, the lists below it, each made when its
// tab first shows; the tab's index is the list's type.
class RVMineTabContainerController : public UIViewController, public PagingListContainerViewDelegate {
    Q_OBJECT
public:
    [[nodiscard]] const QStringList& titles() const { return m_titles; }
    [[nodiscard]] CategoryTitleView* categoryView() const { return m_categoryView; }
    [[nodiscard]] PagingListContainerView* listContainerView() const { return m_listContainerView; }

    int numberOfListsInListContainerView(PagingListContainerView* view) override;

    static constexpr int kTitleBarHeight = 51;

protected:
    RVMineTabContainerController(const QString& title, QStringList titles, QObject* parent);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QString m_screenTitle;
    QStringList m_titles;
    CategoryTitleView* m_categoryView = nullptr;
    PagingListContainerView* m_listContainerView = nullptr;
};
