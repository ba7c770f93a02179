#pragma once

#include "RVContactItem.h"

#include <QWidget>

#include <memory>

class RVButton;

class RVForwardDoneAlertViewDelegate {
public:
    virtual ~RVForwardDoneAlertViewDelegate() = default;
    virtual void forwardDoneViewClickCloseBtn() = 0;
    virtual void forwardDoneViewClickContinueBtn() = 0;
    virtual void forwardDoneViewClickChatBtn(const std::shared_ptr<RVContactItem>& chatUser) = 0;
};

// "转发成功" over the whole window after a forwarding pass, with "继续转发" and, for a single
// target, "进入会话". Every control takes the dialog down before the delegate hears of it.
class RVForwardDoneAlertView : public QWidget {
    Q_OBJECT
public:
    RVForwardDoneAlertView(const QRect& frame, bool onlyContinueBtn, QWidget* parent = nullptr);

    void setDelegate(RVForwardDoneAlertViewDelegate* delegate) { m_delegate = delegate; }
    void setChatUser(std::shared_ptr<RVContactItem> chatUser) { m_chatUser = std::move(chatUser); }
    [[nodiscard]] const std::shared_ptr<RVContactItem>& chatUser() const { return m_chatUser; }
    void hidView();

    void clickCloseBtn();
    void clickContinueBtn();
    void clickChatBtn();

    [[nodiscard]] RVButton* continueButton() const { return m_continueButton; }
    [[nodiscard]] RVButton* chatButton() const { return m_chatButton; }
    [[nodiscard]] RVButton* closeButton() const { return m_closeButton; }
    [[nodiscard]] QWidget* box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void commonInit(bool onlyContinueBtn);

    RVForwardDoneAlertViewDelegate* m_delegate = nullptr;
    std::shared_ptr<RVContactItem> m_chatUser;
    QWidget* m_dim = nullptr;
    QWidget* m_box = nullptr;
    RVButton* m_closeButton = nullptr;
    RVButton* m_continueButton = nullptr;
    RVButton* m_chatButton = nullptr;
    QWidget* m_separator = nullptr;
    QWidget* m_divider = nullptr;
    class QLabel* m_titleLabel = nullptr;
    class QLabel* m_messageLabel = nullptr;
    class UIImageView* m_tick = nullptr;
};
