#pragma once

#include "CarrierAuthUIConfig.h"
#include "UINavigationController.h"
#include "UIViewController.h"

#include <functional>

class QAbstractButton;
class QLabel;
class UIActivityIndicatorView;
class UILinkTextView;

// The carrier's authorisation page: the masked number, the carrier's slogan, the one-tap
// button and the agreement tick, laid out from the page configuration. The caller's own views
// go into the container that the custom-views callback receives (the page's view).
class CarrierAuthPageController : public UIViewController {
    Q_OBJECT
public:
    CarrierAuthPageController(CarrierAuthUIConfig config, QString maskedNumber,
                              std::function<void(QWidget* container)> customViews, QObject* parent = nullptr);

    // Runs when the one-tap button is tapped with the agreement ticked.
    void setLoginAction(std::function<void()> action) { m_loginAction = std::move(action); }
    void setLoading(bool loading);

    [[nodiscard]] QAbstractButton* loginButton() const { return m_loginButton; }
    [[nodiscard]] QAbstractButton* agreementTick() const { return m_tick; }
    [[nodiscard]] QLabel* numberLabel() const { return m_number; }

    static inline const QString kSlogan = QStringLiteral("运营商提供认证服务");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void loginTapped();
    void showTerms();

    CarrierAuthUIConfig m_config;
    QString m_maskedNumber;
    std::function<void(QWidget*)> m_customViews;
    std::function<void()> m_loginAction;
    // Children of the view, made in viewDidLoad.
    QAbstractButton* m_loginButton = nullptr;
    QAbstractButton* m_tick = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_slogan = nullptr;
    UILinkTextView* m_agreement = nullptr;
    QLabel* m_tickHint = nullptr;
    UIActivityIndicatorView* m_loading = nullptr;
};
