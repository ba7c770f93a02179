#pragma once

#include "UIViewController.h"

// The carrier's own page of its authentication terms, pushed over the authorisation page when
// the user opens the terms link; its back button shows the picture the page configuration names.
class CarrierTermsPageController : public UIViewController {
    Q_OBJECT
public:
    explicit CarrierTermsPageController(QString backImage, QObject* parent = nullptr);

    static inline const QString kTitle = QStringLiteral("运营商认证服务条款");

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QString m_backImage;
    QWidget* m_text = nullptr;
};
