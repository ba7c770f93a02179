#pragma once

#include "RVFindJobDetailAgeInfoItem.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailHead.h"
#include "RVFindJobDetailItem.h"
#include "RVGradientButton.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class KeyboardTracker;

// One job with its sign-up form: name, phone, an SMS code while the phone is not the
// account's own, and years of experience chosen from the server's list. A signed-up user sees
// the form filled in and locked. A successful sign-up puts the done page in this page's place.
class RVFindJobDetailController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate {
    Q_OBJECT
public:
    explicit RVFindJobDetailController(QObject* parent = nullptr);
    ~RVFindJobDetailController() override;

    // Before the view loads.
    void setJobId(const QString& jobId) { m_jobId = jobId; }
    [[nodiscard]] const QString& jobId() const { return m_jobId; }

    void reqForDetail();
    void reqForCode();
    void reqForApplyJob();
    void configApplyStatus();
    void clickApplyBtn();

    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }
    [[nodiscard]] RVFindJobDetailHead* detailHead() const { return m_detailHead; }
    [[nodiscard]] RVGradientButton* applyBtn() const { return m_applyBtn; }
    [[nodiscard]] RVFindJobDetailCell* nameCell() const { return m_nameCell; }
    [[nodiscard]] RVFindJobDetailCell* phoneCell() const { return m_phoneCell; }
    [[nodiscard]] RVFindJobDetailCell* codeCell() const { return m_codeCell; }
    [[nodiscard]] RVFindJobDetailCell* ageCell() const { return m_ageCell; }
    [[nodiscard]] const QList<RVFindJobDetailCell::Kind>& dataList() const { return m_dataList; }
    [[nodiscard]] const std::optional<RVFindJobDetailItem>& detailItem() const { return m_detailItem; }
    [[nodiscard]] const std::optional<RVFindJobDetailAgeInfoItem>& currentAgeItem() const {
        return m_currentAgeItem;
    }
    [[nodiscard]] bool isKeyboardTracking() const { return m_keyboardTracker != nullptr; }

    // What the form lacks before it can be sent ("请填写姓名、导龄"); empty once it is complete.
    [[nodiscard]] QString missingText() const;
    // The parameters of "tamrino.job.signup" from the form as it is; missing values are left out.
    [[nodiscard]] QVariantMap signupParameters() const;

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    inline static const QString kDetailInterface = QStringLiteral("tamrino.job.detail");
    inline static const QString kSmsInterface = QStringLiteral("tamrino.job.sendSignupSms");
    inline static const QString kSignupInterface = QStringLiteral("tamrino.job.signup");
    static constexpr int kKeyboardDistanceOnScreen = 100;
    static constexpr int kKeyboardDistanceDefault = 30;

    static void registerScreen();

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void createUI();
    void addKeyboardCtl();
    void removeKeyboardCtl();
    void layoutApplyBtn(int bottomOffset);
    void layoutHead();
    // Scrolls the row being edited whole into view between the bar and the submit button.
    void revealEditedRow();
    void detailDidLoad(const QVariant& data);
    void phoneDidChange(const QString& text);
    void showAgeChoices();
    void showDonePage();
    [[nodiscard]] QString accountPhone() const;
    [[nodiscard]] bool hasCodeRow() const;

    QString m_jobId;
    QPointer<UITableView> m_listTableView;
    QPointer<RVFindJobDetailHead> m_detailHead;
    QPointer<RVGradientButton> m_applyBtn;
    QPointer<RVFindJobDetailCell> m_nameCell;
    QPointer<RVFindJobDetailCell> m_phoneCell;
    QPointer<RVFindJobDetailCell> m_codeCell;
    QPointer<RVFindJobDetailCell> m_ageCell;
    QList<RVFindJobDetailCell::Kind> m_dataList;
    std::optional<RVFindJobDetailItem> m_detailItem;
    std::optional<RVFindJobDetailAgeInfoItem> m_currentAgeItem;
    QString m_currentPhone;
    std::unique_ptr<KeyboardTracker> m_keyboardTracker;
    bool m_applying = false;
};
