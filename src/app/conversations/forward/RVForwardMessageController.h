/*
 * Declares the controller that ties a contact list, a confirmation view and a done dialog into one
 * screen and acts as the delegate of all three. Input comes in through the setters; picks arrive
 * through selectUsersUpdate, the note through sendBtnClickMethods, and the choice made in the done
 * dialog through the forwardDoneView calls. The delegate bases are private, so outside code cannot
 * pass this object as a delegate: the class has to hand itself over.
 */
#pragma once

#include "RVButton.h"
#include "RVContactItem.h"
#include "RVForwardDoneAlertView.h"
#include "RVForwardMessageScreen.h"
#include "RVMessageItem.h"
#include "RVSelectUsersListView.h"
#include "UIViewController.h"
#include "WQForwardAlertView.h"

#include <QPointer>
#include <QString>

#include <functional>

// Forwards one or more messages to up to 100 contacts: the contact picker, a confirm button
// "确定(n)", the confirmation with its note, then a copy of every message (and of the note) for
// every target, stored in the target's conversation and sent in order, and the done dialog.
class RVForwardMessageController : public UIViewController,
                                   public RVForwardMessageScreen,
                                   private RVSelectUsersListViewDelegate,
                                   private WQForwardAlertDelegate,
                                   private RVForwardDoneAlertViewDelegate {
    Q_OBJECT
public:
    explicit RVForwardMessageController(QObject* parent = nullptr);
    ~RVForwardMessageController() override;

    static void registerScreen();

    // Copies the list but shares the items, so a later change to a message object shows here too.
    void setMessageList(const QList<std::shared_ptr<RVMessageItem>>& messageList) override {
        m_messageList = messageList;
    }
    // Replaces any block set before. The block may be empty, and calling an empty std::function
    // throws, so test it before use.
    void setForwardMessageFinishBlock(std::function<void()> block) override {
        m_forwardMessageFinishBlock = std::move(block);
    }
    void setNavTitle(const QString& title) { m_navTitle = title; }
    void setCtlType(quint64 type) { m_ctlType = type; }
    void setMaxForwardCount(int count) { m_maxForwardCount = count; }

    [[nodiscard]] const QList<std::shared_ptr<RVMessageItem>>& sendMessageList() const {
        return m_sendMessageList;
    }
    [[nodiscard]] const RVContactPtrList& selectDataList() const { return m_selectDataList; }
    [[nodiscard]] RVSelectUsersListView* listView() const { return m_listView; }
    [[nodiscard]] RVButton* navRightBtn() const { return m_navRightBtn; }
    // Null when there is no confirmation, so check the result on each use.
    [[nodiscard]] WQForwardAlertView* forwardAlertViewIfAny() const { return m_forwardAlertView; }
    [[nodiscard]] RVForwardDoneAlertView* successAlertViewIfAny() const { return m_successAlertView; }
    // Whether a forwarding pass is running in the background.
    [[nodiscard]] bool isSending() const { return m_sending; }

    void navRightClick();
    void cancelClicked();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void createNavItems();
    void createUI();
    void freshNavRightBtn();
    void sendMessages();
    void dropForwardAlertView();
    void dropSuccessAlertView();
    [[nodiscard]] QWidget* hostWindow();

    void selectUsersUpdate(const RVContactPtrList& selected) override;
    UIViewController* currentCtl() override { return this; }
    // Reached from the send button as well as from the note field's own send, with an empty note
    // when nothing was typed.
    void sendBtnClickMethods(const QString& note) override;
    // Escape in the confirmation does not come through here, so no state may depend on this call
    // having run.
    void cancelBtnClickMethods() override;
    void forwardDoneViewClickCloseBtn() override;
    void forwardDoneViewClickContinueBtn() override;
    void forwardDoneViewClickChatBtn(const std::shared_ptr<RVContactItem>& chatUser) override;

    QList<std::shared_ptr<RVMessageItem>> m_messageList;
    std::function<void()> m_forwardMessageFinishBlock;
    QString m_navTitle;
    quint64 m_ctlType = 0;
    int m_maxForwardCount = 100;
    QList<std::shared_ptr<RVMessageItem>> m_sendMessageList;
    int m_defaultMessageCount = 0;
    RVContactPtrList m_selectDataList;
    RVSelectUsersListView* m_listView = nullptr;
    QPointer<RVButton> m_navRightBtn;
    // QPointer, because the confirmation deletes itself on Escape without telling the controller;
    // the pointer then turns null instead of dangling.
    QPointer<WQForwardAlertView> m_forwardAlertView;
    QPointer<RVForwardDoneAlertView> m_successAlertView;
    bool m_sending = false;
};
