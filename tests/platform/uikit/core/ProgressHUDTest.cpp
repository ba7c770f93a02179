#include "ProgressHUD.h"
#include "Clock.h"
#include "TestSupport.h"
#include "UIActivityIndicatorView.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testing_support::processEvents;

namespace {

class ProgressHUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.setFixedSize(375, 812);
        host.setStyleSheet(QStringLiteral("background: white;"));
        button = new QPushButton(QStringLiteral("下一步"), &host);
        button->setGeometry(100, 380, 175, 44);
        host.show();
    }

    VirtualTimeScope time;
    QWidget host;
    QPushButton* button = nullptr;
};

TEST_F(ProgressHUDTest, ModesShowTheirContentInTheMiddlePanel) {
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    EXPECT_TRUE(hud->indicator()->isAnimating());
    const int phase = hud->indicator()->phase();
    Clock::advance(UIActivityIndicatorView::kStepSeconds * 3 + 0.001);
    EXPECT_EQ(hud->indicator()->phase(), (phase + 3) % 12) << "the spinner turns with the clock";

    auto* icon = new QLabel;
    icon->setFixedSize(37, 37);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->setCustomView(icon);
    hud->detailsLabel()->setText(QStringLiteral("保存成功"));
    hud->setMargin(8);
    hud->setMinSize(QSize(110, 110));
    processEvents();
    EXPECT_FALSE(hud->indicator()->isVisible());
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(hud->bezelFrame().size(), QSize(110, 110));
    EXPECT_LE((hud->bezelFrame().center() - host.rect().center()).manhattanLength(), 1);
    EXPECT_TRUE(hud->bezelFrame().contains(icon->geometry()));
    testing_support::saveScreenshot(&host, QStringLiteral("kit-core-hud-custom"));

    hud->setMode(ProgressHUDMode::Text);
    hud->setCustomView(nullptr);
    hud->setMinSize(QSize());
    hud->detailsLabel()->setText(
        QStringLiteral("这是一段很长的提示文字，它应该在面板里换行显示而不会超出屏幕的宽度"));
    processEvents();
    EXPECT_LE(hud->bezelFrame().width(), host.width() - 2 * 8);
    EXPECT_GT(hud->detailsLabel()->height(), hud->detailsLabel()->fontMetrics().height() * 1.5)
        << "long text wraps";
    testing_support::saveScreenshot(&host, QStringLiteral("kit-core-hud-text"));

    hud->setSquare(true);
    EXPECT_EQ(hud->bezelFrame().width(), hud->bezelFrame().height());
}

TEST_F(ProgressHUDTest, OneHUDPerViewIsFoundReusedAndHidden) {
    EXPECT_EQ(ProgressHUD::HUDForView(&host), nullptr);
    EXPECT_FALSE(ProgressHUD::hideHUDForView(&host, true)) << "hiding where nothing shows changes nothing";
    QPointer<ProgressHUD> hud = ProgressHUD::showHUDAddedTo(&host, true);
    EXPECT_EQ(ProgressHUD::HUDForView(&host), hud);
    int completions = 0;
    hud->setCompletionBlock([&] { ++completions; });
    EXPECT_TRUE(ProgressHUD::hideHUDForView(&host, true));
    EXPECT_EQ(ProgressHUD::HUDForView(&host), nullptr) << "a HUD on its way out is not reused";
    EXPECT_EQ(completions, 0);
    Clock::advance(ProgressHUD::kAnimationDuration + 0.05);
    EXPECT_EQ(completions, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hud.isNull()) << "hiding takes the HUD off its view";
}

TEST_F(ProgressHUDTest, DelayedHideIsReplacedByALaterOne) {
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    bool hidden = false;
    hud->setCompletionBlock([&] { hidden = true; });
    hud->hideAnimated(false, 1.2);
    Clock::advance(1.0);
    hud->hideAnimated(false, 2.0);
    Clock::advance(1.0);
    EXPECT_FALSE(hidden);
    Clock::advance(1.0);
    EXPECT_TRUE(hidden);
}

TEST_F(ProgressHUDTest, TouchesReachTheViewsBelowOnlyWhenInteractionIsOff) {
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    const QPoint onButton = button->geometry().center() + QPoint(60, 0);
    auto tapThroughWindow = [&] {
        QWidget* target = host.childAt(onButton);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&host, onButton));
    };
    tapThroughWindow();
    EXPECT_EQ(clicks, 0) << "the HUD catches the touch";
    hud->setUserInteractionEnabled(false);
    tapThroughWindow();
    EXPECT_EQ(clicks, 1);
}

} // namespace

// A screen reader hears what a HUD says (the HUD raises an alert event; the offscreen platform
// delivers none, so the name it is told under is what is checked).
TEST_F(ProgressHUDTest, AShownHUDIsNamedByItsTextForTheAnnouncement) {
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    hud->setMode(ProgressHUDMode::Text);
    hud->detailsLabel()->setText(QStringLiteral("分享成功"));
    processEvents();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(hud);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("分享成功"));
}

// A message that wraps comes out in even lines: no character alone on the last.
TEST_F(ProgressHUDTest, WrappedTextIsBalancedOverItsLines) {
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    hud->setMode(ProgressHUDMode::Text);
    const QString text = QStringLiteral("提现金额超过可提现余额提现金额超过可提现余额提现金额超过可提现余额");
    hud->detailsLabel()->setText(text);
    processEvents();
    const QLabel* label = hud->detailsLabel();
    const int lines = label->height() / label->fontMetrics().lineSpacing();
    ASSERT_GE(lines, 2);
    const int perLine = label->width() / label->fontMetrics().horizontalAdvance(QStringLiteral("额"));
    EXPECT_GT(text.size() - (lines - 1) * perLine, perLine / 2) << "the last line is as full as the others";
    testing_support::saveScreenshot(&host, QStringLiteral("kit-core-hud-balanced"));
}
