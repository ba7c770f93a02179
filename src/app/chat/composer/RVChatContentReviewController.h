#pragma once

#include "RVMessageDisplayView.h"
#include "StepSlider.h"

#include "RVChatContentReviewScreen.h"
#include "RVMessageItem.h"
#include "UIViewController.h"

#include <QPointer>

class QWidget;

// The full-screen reader of one text message: the text centred in a large font, four text sizes
// on a step slider, select and copy, and "转发", which turns the selection into the shown
// message's content. A tap outside an open edit menu closes the screen.
class RVChatContentReviewController : public UIViewController, public RVChatContentReviewScreen {
    Q_OBJECT
public:
    explicit RVChatContentReviewController(QObject* parent = nullptr);
    static void registerScreen();

    void initWithChatMessage(std::shared_ptr<const RVMessageItem> message);
    void setChatMessage(std::shared_ptr<const RVMessageItem> message) override {
        initWithChatMessage(std::move(message));
    }
    // The shown message; "转发" rewrites its content (this screen's copy: nothing is stored).
    [[nodiscard]] const RVMessageItem& message() const { return m_message; }

    [[nodiscard]] RVMessageDisplayView* textView() const { return m_textView; }
    [[nodiscard]] StepSlider* slider() const { return m_slider; }
    [[nodiscard]] bool isMenuShow() const { return m_isMenuShow; }
    [[nodiscard]] double fontSize() const { return m_fontSize; }
    // Text size in points for a slider index: 18, 23, 28, 49 (any other index 18).
    [[nodiscard]] static double fontSizeForIndex(int index);
    // The room the text may take: the view's height less the top and bottom allowances.
    [[nodiscard]] double maxTextHeight() const;

    void slideValueChangedHandle(int index);
    void tapHandle();
    void forwarding(RVMessageDisplayView* textView);

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void setupViews();
    void applyFontSize(double size);
    [[nodiscard]] QString messageContent() const;
    [[nodiscard]] bool hasHome() const;

    RVMessageItem m_message;
    QPointer<QWidget> m_container;
    QPointer<QWidget> m_bottomPanel;
    QPointer<RVMessageDisplayView> m_textView;
    QPointer<StepSlider> m_slider;
    QSizeF m_textSize;
    double m_fontSize = 23;
    bool m_isMenuShow = false;
};
