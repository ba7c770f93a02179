#include "RVForwardMessageController.h"

#include "DeviceProfile.h"
#include "Dispatch.h"
#include "ImageUtilities.h"
#include "NotificationCenter.h"
#include "RVButton.h"
#include "RVCalculateHelper.h"
#include "RVChatListDBHelper.h"
#include "RVControllerPushHelper.h"
#include "RVMessageCenterNotifications.h"
#include "RVMessageDBHelper.h"
#include "RVMessageFactory.h"
#include "RVScreenRegistry.h"
#include "SoftKeyboard.h"
#include "UIBarButtonItem.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"
#include "WQSendMessageManager.h"

#include <cmath>

namespace {
constexpr quint64 kSendOneToOne = 1;
} // namespace

RVForwardMessageController::RVForwardMessageController(QObject* parent) : UIViewController(parent) {}

RVForwardMessageController::~RVForwardMessageController() {
    dropForwardAlertView();
    dropSuccessAlertView();
}

void RVForwardMessageController::registerScreen() {
    RVScreenRegistry::registerScreen(
        kClassName, [](const QString&) { return new RVForwardMessageController(); }, false);
}

void RVForwardMessageController::viewDidLoad() {
    setPrefersNavigationBarHidden(false);
    setTitle(m_navTitle.isEmpty() ? QStringLiteral("转发") : m_navTitle);
    UIView::setBackgroundColor(view(), Qt::white);
    m_sendMessageList = m_messageList;
    m_defaultMessageCount = int(m_messageList.size());
    createNavItems();
    createUI();
}

void RVForwardMessageController::createNavItems() {
    if (presentingViewController()) {
        auto cancel = UIBarButtonItem::withTitle(QStringLiteral("取消"), [this] { cancelClicked(); });
        navigationItem()->setLeftBarButtonItem(cancel);
    }
    auto* container = new QWidget();
    container->setFixedSize(90, 44);
    auto* button = new RVButton(container);
    button->setGeometry(20, 8, 60, 28);
    button->setTitleColor(Qt::white);
    button->setBackgroundImage(image_utilities::imageWithColor(UIColorXXKit::buttonNormalBackgroundColor()));
    button->setBackgroundImage(
        image_utilities::imageWithColor(UIColorXXKit::buttonHighlightedBackgroundColor()),
        RVButton::State::Highlighted);
    button->setTitleFont(UIFontCustomFont::systemFontOfSize(14));
    button->setCornerRadius(5);
    connect(button, &RVButton::clicked, this, &RVForwardMessageController::navRightClick);
    m_navRightBtn = button;
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::withCustomView(container));
}

void RVForwardMessageController::freshNavRightBtn() {
    if (!m_navRightBtn) {
        return;
    }
    if (m_selectDataList.isEmpty()) {
        m_navRightBtn->hide();
        return;
    }
    const QString title = QStringLiteral("确定(%1)").arg(m_selectDataList.size());
    m_navRightBtn->setTitle(title);
    m_navRightBtn->setAccessibleName(title);
    const double w = RVCalculateHelper::calculateTextSize(title, QSizeF(100, 30), 14).width() + 1 + 18;
    m_navRightBtn->setGeometry(int(std::round(80 - w)), 8, int(std::round(w)), 28);
    m_navRightBtn->show();
}

void RVForwardMessageController::createUI() {
    freshNavRightBtn();
    m_listView = new RVSelectUsersListView(m_maxForwardCount, m_selectDataList, {}, this, view());
    m_listView->setIsSendMessage(true);
    m_listView->setGeometry(view()->rect());
    m_listView->show();
    UIView::addSubview(view(), m_listView);
}

void RVForwardMessageController::viewDidLayoutSubviews() {
    if (m_listView) {
        m_listView->setGeometry(view()->rect());
    }
}

void RVForwardMessageController::selectUsersUpdate(const RVContactPtrList& selected) {
    m_selectDataList = selected;
    if (m_maxForwardCount == 1 && !selected.isEmpty()) {
        navRightClick();
        return;
    }
    freshNavRightBtn();
}

QWidget* RVForwardMessageController::hostWindow() {
    if (UIWindow* key = UIWindow::keyWindow()) {
        return key;
    }
    return isViewLoaded() ? view()->window() : nullptr;
}

void RVForwardMessageController::navRightClick() {
    if (m_selectDataList.isEmpty()) {
        return;
    }
    SoftKeyboard::endEditing(view());
    dropForwardAlertView();
    QWidget* window = hostWindow();
    auto* alert = new WQForwardAlertView(window);
    alert->refreshView(m_sendMessageList, m_selectDataList, this);
    alert->setDelegate(this);
    const DeviceProfile& profile = DeviceProfile::current();
    alert->setGeometry(0, 0, profile.screenWidth, profile.screenHeight);
    alert->show();
    alert->raise();
    m_forwardAlertView = alert;
}

void RVForwardMessageController::dropForwardAlertView() {
    if (m_forwardAlertView) {
        m_forwardAlertView->hideView();
        m_forwardAlertView->deleteLater();
    }
    m_forwardAlertView = nullptr;
}

void RVForwardMessageController::dropSuccessAlertView() {
    if (m_successAlertView) {
        m_successAlertView->hidView();
        m_successAlertView->deleteLater();
    }
    m_successAlertView = nullptr;
}

void RVForwardMessageController::sendBtnClickMethods(const QString& note) {
    if (m_ctlType == 1 || m_ctlType == 2 || m_ctlType == 3 || m_sending) {
        return;
    }
    dropForwardAlertView();
    if (!note.isEmpty()) {
        // Only a template for the targets' copies: it belongs to no conversation and is never
        // stored itself.
        RVMessageItem noteTemplate;
        noteTemplate.msgType = stored(RVMessageKind::Text);
        noteTemplate.content = note;
        m_sendMessageList.append(std::make_shared<RVMessageItem>(noteTemplate));
    }
    sendMessages();
}

void RVForwardMessageController::sendMessages() {
    m_sending = true;
    rv_showActivityMessage(view(), QStringLiteral("正在发送"));
    const QList<std::shared_ptr<RVMessageItem>> items = m_sendMessageList;
    const RVContactPtrList targets = m_selectDataList;
    QPointer<RVForwardMessageController> weakSelf(this);
    dispatch::globalAsync([items, targets, weakSelf] {
        for (const auto& item : items) {
            for (const auto& target : targets) {
                auto copy = RVMessageFactory::factoryMessageWithCopyMessage(*item);
                copy->status = stored(RVMessageStatus::Queued);
                copy->chatId = target->groupId;
                copy->guid = WQMessageUtility::createGuidString(
                    item->content.isEmpty() ? item->fileurl : item->content, QString::number(item->msgType),
                    target->contactId);
                RVMessageDBHelper::insertMessage(*copy);
                RVChatListDBHelper::insertOrUpdateChatList(*target, *copy);
                WQSendMessageManager::shared().sendMessage(copy, kSendOneToOne);
            }
        }
        dispatch::mainAsync([weakSelf, targets] {
            if (!weakSelf) {
                return;
            }
            RVForwardMessageController* self = weakSelf;
            self->m_sending = false;
            rv_hideHUD(self->view());
            NotificationCenter::defaultCenter().post(RVMessageCenterUpdateChatlistDataNoti);
            self->dropSuccessAlertView();
            const DeviceProfile& profile = DeviceProfile::current();
            auto* done = new RVForwardDoneAlertView(QRect(0, 0, profile.screenWidth, profile.screenHeight),
                                                    targets.size() > 1, self->hostWindow());
            done->setDelegate(self);
            done->setChatUser(targets.value(0));
            done->show();
            done->raise();
            self->m_successAlertView = done;
            self->m_selectDataList.clear();
            self->m_listView->clearSelectedUsers();
            if (self->m_forwardMessageFinishBlock) {
                self->m_forwardMessageFinishBlock();
            }
        });
    });
}

void RVForwardMessageController::cancelBtnClickMethods() {
    dropForwardAlertView();
    m_selectDataList.clear();
    m_listView->clearSelectedUsers();
}

void RVForwardMessageController::forwardDoneViewClickCloseBtn() {
    dropForwardAlertView();
    cancelClicked();
}

void RVForwardMessageController::forwardDoneViewClickContinueBtn() {
    if (m_sendMessageList.size() > m_defaultMessageCount) {
        m_sendMessageList.removeLast();
    }
}

void RVForwardMessageController::forwardDoneViewClickChatBtn(const std::shared_ptr<RVContactItem>& chatUser) {
    if (!chatUser) {
        return;
    }
    RVControllerPushHelper::chatViewCtlWithContactItem(*chatUser, navigationController(), true);
}

void RVForwardMessageController::cancelClicked() {
    UINavigationController* navigation = navigationController();
    if ((!navigation || navigation->viewControllers().size() < 2) && presentingViewController()) {
        dismissViewController(true);
    } else if (navigation) {
        navigation->popViewController(true);
    }
}
