/*
 * Declares a controller that keeps two lists of shared messages, those on offer and those ticked,
 * and two callbacks that other code hands in. It serves as a table's data source and delegate
 * through private inheritance, so row requests and taps reach it as virtual calls while outside
 * code cannot convert it to those roles. The navigation, row and menu actions are public beside
 * that, and read-only accessors expose the lists, the menu state and the views.
 */
#pragma once

#include "RVFilePickerScreen.h"
#include "RVMessageItem.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>

#include <memory>
#include <vector>

class QLabel;
class RVFilePickerMenuView;
class RVGradientButton;
class UIImageView;
class UITableView;

// Every file sent or received in any chat, to tick (up to 99) and send again into the open
// chat; its title's menu hands over to the document picker ("iCloud"). Presented inside a
// navigation controller; it dismisses itself.
class RVFilePickerController : public UIViewController,
                               public RVFilePickerScreen,
                               private UITableViewDataSource,
                               private UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVFilePickerController(QObject* parent = nullptr);

    // Takes the block over by move; a second call replaces the first block.
    void setSendFileClickBlock(SendFileClickBlock block) override { m_sendFileClickBlock = std::move(block); }
    void setSelectICloudFileBlock(SelectICloudFileBlock block) override {
        m_selectICloudFileBlock = std::move(block);
    }

    void navLeftClick();
    void navRightClick();
    void navTitleClick();
    // What a tap on a row does.
    void selectRow(int row);
    void clickMenuWithIndex(int index);

    // Returned by reference: it is good while the controller lives, and iterators into it end when
    // the list changes.
    [[nodiscard]] const std::vector<std::shared_ptr<RVMessageItem>>& dataList() const { return m_dataList; }
    [[nodiscard]] const std::vector<std::shared_ptr<RVMessageItem>>& selectedList() const {
        return m_selectedList;
    }
    [[nodiscard]] bool menuViewDisplayed() const { return m_menuViewDisplayed; }
    [[nodiscard]] RVFilePickerMenuView* menuView() const { return m_menuView; }
    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] RVGradientButton* sendBtn() const { return m_sendBtn; }
    [[nodiscard]] QWidget* navTitleView() const { return m_navTitleView; }
    [[nodiscard]] double indicatorRotation() const { return m_indicatorRotation; }

    static void registerScreen();

    // kLimitText spells this number out, so change the two together.
    static constexpr int kMaxSelection = 99;
    inline static const QString kLimitText = QStringLiteral("文件最多可一次性选择99张");
    inline static const QString kEmptyText = QStringLiteral("暂无聊天中的文件");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void createNavTitleView();
    void createUI();
    void initData();
    void updateSendButton();
    void setIndicatorRotation(double degrees);

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    SendFileClickBlock m_sendFileClickBlock;
    SelectICloudFileBlock m_selectICloudFileBlock;
    std::vector<std::shared_ptr<RVMessageItem>> m_dataList;
    // Holds shared pointers like m_dataList, so a ticked message stays alive even if that list is
    // refilled.
    std::vector<std::shared_ptr<RVMessageItem>> m_selectedList;
    bool m_menuViewDisplayed = false;
    RVFilePickerMenuView* m_menuView = nullptr;
    UITableView* m_listTableView = nullptr;
    RVGradientButton* m_sendBtn = nullptr;
    QWidget* m_sendContainer = nullptr;
    QWidget* m_navTitleView = nullptr;
    QLabel* m_navTitleLabel = nullptr;
    UIImageView* m_navTitleIndicator = nullptr;
    // In degrees, the unit setIndicatorRotation takes.
    double m_indicatorRotation = 0;
};
