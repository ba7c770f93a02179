/*
 * Shows one job under a header and collects its sign-up in a table of typed rows. The detail reply
 * fills the item, the starting phone and the row list; the table then builds cells from them, and
 * weak pointers to those cells are how the form is read back. Edits to a field and a choice of
 * years end in configApplyStatus, which decides what the submit button offers. Typing a complete
 * phone may add or drop the code row. Network, keyboard and sheet callbacks hold a QPointer to the
 * controller, since they can run after it is destroyed.
 */
#include "RVFindJobDetailController.h"

#include "ConstraintMaker.h"
#include "DeviceProfile.h"
#include "JsonReader.h"
#include "KeyboardManager.h"
#include "KeyboardTracker.h"
#include "RVAccountManager.h"
#include "RVFindJobDetailCell.h"
#include "RVFindJobDetailHead.h"
#include "RVFindJobDoneController.h"
#include "RVGradientButton.h"
#include "RVPlaceholderView.h"
#include "RVScreenRegistry.h"
#include "RVUdpNetwork.h"
#include "RVVerificationCodeMessage.h"
#include "UIAlertController.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "UIViewHUD.h"
#include "UIViewPlaceholder.h"

#include <QApplication>

namespace {

constexpr auto kNameRow = RVFindJobDetailCell::KindName;
constexpr auto kPhoneRow = RVFindJobDetailCell::KindPhone;
constexpr auto kCodeRow = RVFindJobDetailCell::KindCode;
constexpr auto kAgeRow = RVFindJobDetailCell::KindAge;
constexpr int kPhoneLength = 11;
constexpr double kErrorSeconds = 2.0;
constexpr double kCodeMessageSeconds = 1.2;
constexpr int kSideInset = 16;
constexpr int kApplyBtnHeight = 44;
constexpr double kApplyBtnCornerRadius = 22;
constexpr int kTableAboveButton = 10;
constexpr int kKeyboardGap = 10;
constexpr double kSeparatorLeftInset = 85;
constexpr double kEstimatedRowHeight = 100;

// Distance from the bottom of the view to the button while no keyboard is up: 44 on a device with
// a bottom inset, 10 on others.
int restingButtonBottom() {
    return DeviceProfile::current().hasBottomInset() ? 44 : 10;
}

} // namespace

RVFindJobDetailController::RVFindJobDetailController(QObject* parent) : UIViewController(parent) {}

RVFindJobDetailController::~RVFindJobDetailController() = default;

void RVFindJobDetailController::registerScreen() {
    RVScreenRegistry::registerScreen(QStringLiteral("RVFindJobDetailController"),
                                     [](const QString& argument) {
                                         // The job id goes in before the controller is handed
                                         // over, because viewDidLoad sends the detail request with
                                         // it.
                                         auto* controller = new RVFindJobDetailController();
                                         controller->setJobId(argument);
                                         return controller;
                                     });
}

// The order matters: the detail reply and the keyboard handler both use the button, table and
// header made by createUI, so it runs first.
void RVFindJobDetailController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    setTitle(QStringLiteral("我要接单"));
    createUI();
    reqForDetail();
    addKeyboardCtl();
}

void RVFindJobDetailController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    KeyboardManager::shared().setKeyboardDistanceFromTextField(kKeyboardDistanceOnScreen);
    // The first appearance finds the tracker made in viewDidLoad. After a disappearance has
    // removed it, coming back to this page creates a new one here.
    if (!m_keyboardTracker) {
        addKeyboardCtl();
    }
}

void RVFindJobDetailController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Dropping the focus while the page is still leaving ends the editing before viewDidDisappear
    // takes the keyboard tracker away.
    if (QWidget* focused = view()->focusWidget()) {
        focused->clearFocus();
    }
}

void RVFindJobDetailController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // The distance belongs to the shared keyboard manager, not to this page, so it goes back from
    // 100 to 30 for the other screens.
    KeyboardManager::shared().setKeyboardDistanceFromTextField(kKeyboardDistanceDefault);
    removeKeyboardCtl();
}

void RVFindJobDetailController::createUI() {
    // The button is made before the table because the table's bottom edge is tied to the button's
    // top.
    m_applyBtn = new RVGradientButton(view());
    m_applyBtn->setTitle(QStringLiteral("确认提交"));
    m_applyBtn->setTitleFont(UIFontCustomFont::systemFontOfSize(16));
    m_applyBtn->setMCornerRadius(kApplyBtnCornerRadius);
    // Off until the detail has arrived; configApplyStatus turns it on.
    m_applyBtn->setEnabled(false);
    layoutApplyBtn(restingButtonBottom());
    connect(m_applyBtn, &QAbstractButton::clicked, this, &RVFindJobDetailController::clickApplyBtn);

    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, kSeparatorLeftInset, 0, 0});
    m_listTableView->setEstimatedRowHeight(kEstimatedRowHeight);
    m_listTableView->setRowHeight(UITableViewAutomaticDimension);
    m_listTableView->setTableFooterView(new QWidget());
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    makeConstraints(m_listTableView, [this](ConstraintMaker& make) {
        make.top().left().right().equalToSuperview();
        // The table ends 10 above the button, so raising the button for the keyboard also shortens
        // the table.
        make.bottom().equalTo(m_applyBtn, ConstraintAttribute::Top).offset(-kTableAboveButton);
    });

    m_detailHead = new RVFindJobDetailHead();
    m_listTableView->setTableHeaderView(m_detailHead);
    layoutHead();
}

// Remakes the button's constraints with its bottom edge bottomOffset above the bottom of the view.
// Offsets count downwards, hence the minus: a bottomOffset of 310 becomes -310.
void RVFindJobDetailController::layoutApplyBtn(int bottomOffset) {
    remakeConstraints(m_applyBtn, [bottomOffset](ConstraintMaker& make) {
        make.left().equalToSuperview().offset(kSideInset);
        make.right().equalToSuperview().offset(-kSideInset);
        make.height().equalTo(kApplyBtnHeight);
        make.bottom().equalToSuperview().offset(-bottomOffset);
    });
    // Applied at once rather than at the next layout pass, because the keyboard handler goes on to
    // scroll the edited row clear of the button.
    layoutIfNeeded(m_applyBtn);
}

// Sizes the header by hand from the table's width. It must run again whenever the header's texts
// change, since its height depends on how they wrap.
void RVFindJobDetailController::layoutHead() {
    layoutIfNeeded(m_listTableView);
    // Before the table has been laid out its width can be 0; the screen width stands in so that
    // the header still gets a usable height.
    const int width =
        m_listTableView->width() > 0 ? m_listTableView->width() : DeviceProfile::current().screenWidth;
    m_detailHead->resize(width, m_detailHead->heightForWidth(width));
}

// Starts following the keyboard, replacing an earlier tracker if there is one. The handler moves
// the button first and scrolls second, so the row is revealed against the button's new place.
void RVFindJobDetailController::addKeyboardCtl() {
    m_keyboardTracker = std::make_unique<KeyboardTracker>(view());
    QPointer<RVFindJobDetailController> guard(this);
    m_keyboardTracker->setHandler([guard](const QRect& keyboardFrame, bool, bool closing) {
        if (guard) {
            // An open keyboard 300 high puts the button 310 above the bottom; a closing one
            // returns it to its resting distance.
            guard->layoutApplyBtn(closing ? restingButtonBottom() : keyboardFrame.height() + kKeyboardGap);
            if (!closing) {
                guard->revealEditedRow();
            }
        }
    });
}

void RVFindJobDetailController::removeKeyboardCtl() {
    // The empty pointer is also the sign by which viewDidAppear knows to start tracking again.
    m_keyboardTracker.reset();
}

// Finds the edited row by asking which of the three typed cells contains the focused widget. The
// years row is left out because it is chosen from a sheet. Without such a focus nothing scrolls.
void RVFindJobDetailController::revealEditedRow() {
    QWidget* focused = QApplication::focusWidget();
    RVFindJobDetailCell* edited = nullptr;
    for (RVFindJobDetailCell* cell : {m_nameCell.data(), m_phoneCell.data(), m_codeCell.data()}) {
        edited = cell && focused && cell->isAncestorOf(focused) ? cell : edited;
    }
    if (!edited) {
        return;
    }
    const auto reveal = [this](RVFindJobDetailCell::Kind kind) {
        // The position is looked up on each call because the code row comes and goes; indexOf
        // gives -1 for a kind that is not in the list, and that is skipped.
        const qsizetype row = m_dataList.indexOf(kind);
        if (row >= 0) {
            m_listTableView->scrollToRowAtIndexPath(IndexPath::forRow(int(row), 0),
                                                    UITableViewScrollPosition::None, false);
        }
    };
    // The whole row, not just its field, clears the raised button; while a new phone is typed,
    // the code row under it comes along, as 获取验证码 is what is tapped next.
    if (edited == m_phoneCell && hasCodeRow()) {
        reveal(kCodeRow);
    }
    // The edited row is scrolled last, so it has the final say if the code row and the phone row
    // do not both fit.
    reveal(RVFindJobDetailCell::Kind(edited->cellType()));
}

// Empty when nobody is signed in. A complete phone then differs from it, so the form asks for a
// code.
QString RVFindJobDetailController::accountPhone() const {
    const auto account = RVAccountManager::currentAccount();
    return account ? account->phone : QString();
}

// The row list itself is the record of whether a code is asked for; missingText and
// revealEditedRow both go by it.
bool RVFindJobDetailController::hasCodeRow() const {
    return m_dataList.contains(kCodeRow);
}

// Covers the page with a loading placeholder until the reply. Status 0 counts as success; another
// status swaps in an error placeholder whose callback starts this request again.
void RVFindJobDetailController::reqForDetail() {
    yf_showPlaceholderViewWithType(view(), RVPlaceholderTypeLoading, nullptr);
    QPointer<RVFindJobDetailController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kDetailInterface, {{QStringLiteral("job_id"), m_jobId}},
        [guard](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            if (status != 0) {
                yf_showPlaceholderViewWithType(guard->view(), RVPlaceholderTypeNetworkError, msg, [guard] {
                    if (guard) {
                        guard->reqForDetail();
                    }
                });
                return;
            }
            guard->detailDidLoad(data);
        });
}

void RVFindJobDetailController::detailDidLoad(const QVariant& data) {
    yf_removePlaceholderView(view());
    // Data that is not an object is read as an empty object, so the rest of the page still has an
    // item to work with.
    m_detailItem = RVFindJobDetailItem::fromJson(JsonReader::objectFrom(data).value_or(QJsonObject()));
    m_detailHead->reloadHead(*m_detailItem);
    if (m_detailItem->me_has_signup) {
        m_currentPhone = m_detailItem->my_phone;
        m_applyBtn->setTitle(QStringLiteral("已接单"), RVButton::State::Disabled);
        // Announced as it reads: the normal-state title would still say "确认提交".
        m_applyBtn->setAccessibleName(QStringLiteral("已接单"));
    } else {
        m_currentPhone = accountPhone();
    }
    // The form starts without a code row. phoneDidChange adds it once a complete phone other than
    // the account's is typed.
    m_dataList = {kNameRow, kPhoneRow, kAgeRow};
    // The header already has its new texts and can be measured. The reload follows the row list
    // and phone it reads, and the button comes last because its state is read from the cells.
    layoutHead();
    m_listTableView->reloadData();
    configApplyStatus();
}

int RVFindJobDetailController::numberOfRowsInSection(UITableView*, int) {
    return int(m_dataList.size());
}

UITableViewCell* RVFindJobDetailController::cellForRowAtIndexPath(UITableView* tableView,
                                                                  const IndexPath& indexPath) {
    // The identifier is the row number, so a reload gives each position its own earlier cell back.
    // That is what keeps a typed name, as configList leaves the text of an open form alone.
    const QString identifier = QString::number(indexPath.row);
    auto* cell = static_cast<RVFindJobDetailCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new RVFindJobDetailCell(UITableViewCellStyle::Subtitle, identifier);
    }
    // Without a detail or a matching entry in the list there is no kind to configure, so the bare
    // cell is returned.
    if (indexPath.row >= m_dataList.size() || !m_detailItem) {
        return cell;
    }
    const RVFindJobDetailCell::Kind kind = m_dataList.at(indexPath.row);
    // Rows are reused by position: the code row takes the place of the years row when it comes,
    // and must not start with the years text as its code.
    if (cell->cellType() != kind) {
        cell->contentTextField()->clear();
    }
    cell->configList(kind, *m_detailItem);
    // A row that now shows another kind is no longer the cell of its old kind.
    for (QPointer<RVFindJobDetailCell>* slot : {&m_nameCell, &m_phoneCell, &m_codeCell, &m_ageCell}) {
        // When the code row is inserted, the cell at row 2 leaves m_ageCell here and becomes
        // m_codeCell below; the years row then takes the cell at row 3.
        if (*slot == cell) {
            *slot = nullptr;
        }
    }
    QPointer<RVFindJobDetailController> guard(this);
    // The new text is ignored because configApplyStatus reads the cells themselves.
    const auto applyStatus = [guard](const QString&) {
        if (guard) {
            guard->configApplyStatus();
        }
    };
    switch (kind) {
    case RVFindJobDetailCell::KindName:
        cell->setInputTextFieldDidChangedBlock(applyStatus);
        m_nameCell = cell;
        break;
    case RVFindJobDetailCell::KindPhone:
        // Each reload writes m_currentPhone into the field, so a newly typed phone has to be
        // stored there before the table is reloaded.
        cell->configPhone(m_currentPhone);
        cell->setInputTextFieldDidChangedBlock([guard](const QString& text) {
            if (guard) {
                guard->phoneDidChange(text);
            }
        });
        m_phoneCell = cell;
        break;
    case RVFindJobDetailCell::KindCode:
        cell->setClickCountBtnBlock([guard] {
            if (guard) {
                guard->reqForCode();
            }
        });
        cell->setInputTextFieldDidChangedBlock(applyStatus);
        m_codeCell = cell;
        break;
    case RVFindJobDetailCell::KindAge:
        // The years text comes from the stored choice, so it follows the row when the code row
        // moves it from row 2 to row 3.
        if (m_currentAgeItem) {
            cell->configAge(m_currentAgeItem->age_title);
        }
        // A reused cell may still hold the block it got as the code row. The years change only
        // through the sheet, which refreshes the button itself.
        cell->setInputTextFieldDidChangedBlock({});
        m_ageCell = cell;
        break;
    default:
        break;
    }
    return cell;
}

double RVFindJobDetailController::heightForRowAtIndexPath(UITableView*, const IndexPath&) {
    return UITableViewAutomaticDimension;
}

// Acts on the row list only at exactly 11 characters. At 10, for instance, the list stays as the
// last complete phone left it and just the code button is switched off. The submit button is
// refreshed in either case.
void RVFindJobDetailController::phoneDidChange(const QString& text) {
    if (text.size() == kPhoneLength) {
        // Stored before the reload, which copies it back into the phone field.
        m_currentPhone = text;
        if (text == accountPhone()) {
            m_dataList = {kNameRow, kPhoneRow, kAgeRow};
        } else {
            // The code row goes between phone and years, which moves the years from row 2 to row
            // 3.
            m_dataList = {kNameRow, kPhoneRow, kCodeRow, kAgeRow};
        }
        // Has to come before the code button is enabled: cellForRowAtIndexPath sets m_codeCell
        // during the reload.
        m_listTableView->reloadData();
        if (m_codeCell) {
            m_codeCell->enableCountBtn();
        }
        // The rows are laid out first, then the phone field gets the focus back so that typing can
        // go on. revealEditedRow finds its row by that focus, so it comes after both.
        layoutIfNeeded(m_listTableView);
        if (m_phoneCell) {
            m_phoneCell->becomeResponder();
        }
        revealEditedRow();
    } else if (m_codeCell) {
        m_codeCell->disableCountBtn();
    }
    configApplyStatus();
}

// Lists what is still empty in the order of the rows. With the code and the years open it gives
// "请填写验证码、导龄". A cell that does not exist counts as empty, and the code is asked for only while
// its row is shown.
QString RVFindJobDetailController::missingText() const {
    const auto filled = [](const QPointer<RVFindJobDetailCell>& cell) {
        return cell && !cell->inputContent().isEmpty();
    };
    QStringList missing;
    if (!filled(m_nameCell)) {
        missing << QStringLiteral("姓名");
    }
    if (!filled(m_phoneCell)) {
        missing << QStringLiteral("电话");
    }
    if (hasCodeRow() && !filled(m_codeCell)) {
        missing << QStringLiteral("验证码");
    }
    // Judged by the stored choice and not by the text of the row, because the stored choice is
    // what gets sent.
    if (!m_currentAgeItem) {
        missing << QStringLiteral("导龄");
    }
    return missing.isEmpty() ? QString() : QStringLiteral("请填写") + missing.join(QStringLiteral("、"));
}

// Until the form is complete the button looks unavailable yet stays a stop that says what is
// missing. A job signed up for is done: its 已接单 is off.
void RVFindJobDetailController::configApplyStatus() {
    const bool signedUp = m_detailItem && m_detailItem->me_has_signup;
    // Before the detail arrives there is no item and the button stays off. Afterwards it is on
    // even for an incomplete form, so that a tap can tell what is missing.
    m_applyBtn->setEnabled(m_detailItem && !signedUp);
    m_applyBtn->setMissing(signedUp ? QString() : missingText());
}

void RVFindJobDetailController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // A locked form ignores taps, and so does a row beyond the current list.
    if (!m_detailItem || m_detailItem->me_has_signup || indexPath.row >= m_dataList.size()) {
        return;
    }
    if (m_dataList.at(indexPath.row) == kAgeRow) {
        showAgeChoices();
    }
}

// Needs m_detailItem, which it reads unchecked; its caller has tested it. An empty list of years
// leaves a sheet with just the cancel action.
void RVFindJobDetailController::showAgeChoices() {
    auto* sheet = UIAlertController::alertControllerWithTitle({}, {}, UIAlertControllerStyle::ActionSheet);
    QPointer<RVFindJobDetailController> guard(this);
    for (const RVFindJobDetailAgeInfoItem& age : m_detailItem->guide_ages) {
        // The action keeps its own copy of the entry, so the choice does not depend on the item's
        // list still being there when it is tapped.
        sheet->addAction(UIAlertAction::actionWithTitle(age.age_title, UIAlertActionStyle::Default,
                                                        [guard, age](UIAlertAction*) {
                                                            if (!guard) {
                                                                return;
                                                            }
                                                            // Set before the reload, which takes the years text
                                                            // from it, and before the button's state is worked
                                                            // out.
                                                            guard->m_currentAgeItem = age;
                                                            guard->m_listTableView->reloadData();
                                                            guard->configApplyStatus();
                                                        }));
    }
    sheet->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Cancel, {}));
    setRv_automaticallySetModalPresentationStyle(sheet, false);
    sheet->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    presentViewController(sheet, true);
}

// Asks for a code for the phone now in the field. The countdown starts only on a successful reply;
// a failed request shows the error and leaves the button as it was.
void RVFindJobDetailController::reqForCode() {
    const QString phone = m_phoneCell ? m_phoneCell->inputContent() : QString();
    QPointer<RVFindJobDetailController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kSmsInterface, {{QStringLiteral("job_id"), m_jobId}, {QStringLiteral("phone"), phone}},
        [guard](unsigned int status, int, const QString& msg, const QVariant& data) {
            if (!guard) {
                return;
            }
            if (status != 0) {
                rv_showError(guard->view(), msg, kErrorSeconds);
                return;
            }
            // The code row may have gone while the request was running, if the phone was changed
            // back to the account's own.
            if (guard->m_codeCell) {
                guard->m_codeCell->beginCountBtn();
            }
            QString code;
            JsonReader(JsonReader::objectFrom(data).value_or(QJsonObject()))
                .read(QStringLiteral("code"), code);
            RVVerificationCodeMessage::show(guard->view(), code, kCodeMessageSeconds);
        });
}

void RVFindJobDetailController::clickApplyBtn() {
    // A true result means the tap was answered with what is missing, so nothing is sent.
    if (rv_showMissing(view(), m_applyBtn)) {
        return;
    }
    if (QWidget* focused = view()->focusWidget()) {
        focused->clearFocus();
    }
    reqForApplyJob();
}

// Reads the form straight from the cells and the chosen years. A value whose cell or choice does
// not exist gets no key, while an empty field is still sent as an empty string.
QVariantMap RVFindJobDetailController::signupParameters() const {
    QVariantMap parameters{{QStringLiteral("job_id"), m_jobId}};
    const QString phone = m_phoneCell ? m_phoneCell->inputContent() : QString();
    if (m_phoneCell) {
        parameters.insert(QStringLiteral("phone"), phone);
    }
    if (m_nameCell) {
        parameters.insert(QStringLiteral("name"), m_nameCell->inputContent());
    }
    // The code goes along only with a phone other than the account's, the same condition by which
    // phoneDidChange shows the code row.
    if (m_codeCell && phone != accountPhone()) {
        parameters.insert(QStringLiteral("code"), m_codeCell->inputContent());
    }
    if (m_currentAgeItem) {
        parameters.insert(QStringLiteral("job_age"), m_currentAgeItem->job_age);
    }
    return parameters;
}

void RVFindJobDetailController::reqForApplyJob() {
    // A second tap before the reply would only be refused by the server as a repeated sign-up.
    if (m_applying) {
        return;
    }
    m_applying = true;
    QPointer<RVFindJobDetailController> guard(this);
    RVUdpNetwork::shared().reqWithInterface(
        kSignupInterface, signupParameters(),
        [guard](unsigned int status, int, const QString& msg, const QVariant&) {
            if (!guard) {
                return;
            }
            // Cleared before the status is looked at, so a refused sign-up can be sent again.
            guard->m_applying = false;
            if (status != 0) {
                rv_showError(guard->view(), msg, kErrorSeconds);
                return;
            }
            guard->showDonePage();
        });
}

// Swaps this page for the done page in one step: a stack of list and job becomes list and done, so
// going back leads to the list and not to the sent form.
void RVFindJobDetailController::showDonePage() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    QList<UIViewController*> stack = navigation->viewControllers();
    // removeLast needs a non-empty list.
    if (!stack.isEmpty()) {
        stack.removeLast();
    }
    stack.append(new RVFindJobDoneController());
    navigation->setViewControllers(stack, true);
}
