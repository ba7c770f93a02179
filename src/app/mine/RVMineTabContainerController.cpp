/*
 * Builds a screen with a title bar on top and a paged container of lists below. The object is the
 * container's delegate: it answers the number of lists from m_titles, while a subclass makes the
 * list for an index. viewDidLoad creates and links both views and then reloads them, and
 * viewDidLayoutSubviews divides the height between them. Titles and lists share one order, so a
 * tab's position is also its list's index.
 */
#include "RVMineTabContainerController.h"

#include "CategoryTitleView.h"
#include "DeviceProfile.h"
#include "RVMineViews.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

// The titles are fixed here, before the view loads, because both the cell width and the list count
// are taken from them.
RVMineTabContainerController::RVMineTabContainerController(const QString& title, QStringList titles,
                                                           QObject* parent)
    : UIViewController(parent), m_screenTitle(title), m_titles(std::move(titles)) {}

int RVMineTabContainerController::numberOfListsInListContainerView(PagingListContainerView*) {
    return int(m_titles.size());
}

void RVMineTabContainerController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(m_screenTitle);
    UIView::setBackgroundColor(view(), UIColorXXKit::chatTopBackgroundColor());
    // Created before the title bar, which needs it for setListContainer further down.
    m_listContainerView = new PagingListContainerView(this, view());
    m_listContainerView->setParentViewController(this);

    const int width = DeviceProfile::current().screenWidth;
    m_categoryView = new CategoryTitleView(view());
    m_categoryView->setBackgroundColor(Qt::white);
    m_categoryView->setCellSpacing(0);
    // Cells share the screen width equally, with no spacing between them: three titles on a width
    // of 375 give 125 each. The lower bound of 1 keeps an empty title list from dividing by zero.
    m_categoryView->setCellWidth(double(width) / std::max<qsizetype>(1, m_titles.size()));
    m_categoryView->setAverageCellSpacingEnabled(false);
    m_categoryView->setTitleColor(UIColorXXKit::textBlackColor());
    m_categoryView->setTitleFont(UIFontCustomFont::systemFontOfSize(15));
    m_categoryView->setTitleSelectedColor(UIColorXXKit::mainPrimary());
    m_categoryView->setTitleSelectedFont(UIFontCustomFont::boldSystemFontOfSize(16));
    m_categoryView->setTitleColorGradientEnabled(true);
    CategoryIndicatorLine line;
    line.color = UIColorXXKit::mainPrimary();
    line.height = 2;
    line.width = 20;
    line.verticalMargin = 5;
    m_categoryView->setIndicators({line});
    m_categoryView->setTitles(m_titles);
    m_categoryView->setListContainer(m_listContainerView);
    QWidget* bottomLine = new QWidget(m_categoryView);
    RVMineViews::fill(bottomLine, UIColorXXKit::colorWithHexString(QStringLiteral("EAEAEA")));
    // Fills the last pixel row of the 51-high bar, y 50 to 51; it has to move if kTitleBarHeight
    // changes.
    bottomLine->setGeometry(0, 50, width, 1);
    // Reloading comes last, once titles, indicator and list container are all in place.
    m_categoryView->reloadData();
    m_listContainerView->reloadData();
}

void RVMineTabContainerController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    m_categoryView->setGeometry(0, 0, width, kTitleBarHeight);
    // The lists take what the bar leaves. In a view only 40 high that would be -11, so the height
    // is held at 0.
    m_listContainerView->setGeometry(0, kTitleBarHeight, width,
                                     std::max(0, view()->height() - kTitleBarHeight));
}
