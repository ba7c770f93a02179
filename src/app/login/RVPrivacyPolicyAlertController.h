#pragma once

#include "UIViewController.h"

#include <functional>

class QLabel;
class QUrl;
class RVButton;
class RVGradientButton;
class UILinkTextView;

// The consent dialog for the privacy policy and agreements, over a dimmed screen: each
// agreement opens as a web page, "不同意" ends the application, "同意" stores the consent.
class RVPrivacyPolicyAlertController : public UIViewController {
    Q_OBJECT
public:
    explicit RVPrivacyPolicyAlertController(QObject* parent = nullptr);

    void refuseClicked();
    void agreeBtnClicked();
    // A link of the text; true when it is not one of the agreements.
    bool shouldInteractWithURL(const QUrl& url);

    // The page address of a link value ("privateProtocol", ...), empty for other values.
    [[nodiscard]] static QString pageUrlForLink(const QString& linkValue);
    // How the application ends on refusal (tests replace it); the default quits with status 0.
    static void setTerminateHandler(std::function<void(int status)> handler);

    [[nodiscard]] QWidget* card() const { return m_card; }
    [[nodiscard]] UILinkTextView* textView() const { return m_textView; }
    [[nodiscard]] RVButton* refuseButton() const { return m_refuseButton; }
    [[nodiscard]] RVGradientButton* agreeButton() const { return m_agreeButton; }

    inline static const QString kAgreeKey = QStringLiteral("RVUserDefaultsOfPrivacyGuideAgree");

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();

    QWidget* m_card = nullptr;
    QLabel* m_titleLabel = nullptr;
    UILinkTextView* m_textView = nullptr;
    RVButton* m_refuseButton = nullptr;
    RVGradientButton* m_agreeButton = nullptr;
};
