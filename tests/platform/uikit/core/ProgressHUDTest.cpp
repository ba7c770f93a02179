#include "ProgressHUD.h"
#include "Clock.h"
#include "ScreenChecks.h"
#include "SoftKeyboard.h"
#include "TestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIActivityIndicatorView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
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

// A code has no break in it: the label is as wide as the code and shows it on one line (a
// balanced width of half the text cut it to its first half).
TEST_F(ProgressHUDTest, ATextWithNoBreakInItShowsWholeOnOneLine) {
    for (const QString& code : {QStringLiteral("5876"), QStringLiteral("8528"), QStringLiteral("131082")}) {
        ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
        hud->setMode(ProgressHUDMode::Text);
        hud->detailsLabel()->setText(code);
        processEvents();
        const QLabel* label = hud->detailsLabel();
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(code)) << code.toStdString();
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << code.toStdString();
        EXPECT_TRUE(hud->bezelFrame().contains(label->geometry())) << code.toStdString();
        testing_support::saveScreenshot(&host, QStringLiteral("kit-core-hud-code-%1").arg(code));
        hud->hideAnimated(false);
    }
}

// The panel sits in the middle of what the keyboard leaves of its view, and moves as the
// keyboard comes and goes: a page under a navigation bar on a 667-point phone had its middle
// under the number pad.
TEST_F(ProgressHUDTest, ThePanelShowsAboveTheSoftKeyboard) {
    // The fixture's window, so no second window takes the focus back when it comes to the front.
    QWidget& window = host;
    window.setFixedSize(375, 667);
    auto* page = new QWidget(&window);
    page->setGeometry(0, 64, 375, 603);
    auto* field = new QLineEdit(page);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setGeometry(30, 100, 315, 47);
    page->show();
    QApplication::setActiveWindow(&window);
    const auto panelInWindow = [&](ProgressHUD* hud) {
        return hud->bezelFrame().translated(hud->mapTo(&window, QPoint(0, 0)));
    };
    SoftKeyboard::shared(); // it follows the focus from when it is first asked for
    QTest::mouseClick(field, Qt::LeftButton);
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    ASSERT_TRUE(SoftKeyboard::shared().isVisible());
    const int keyboardTop = SoftKeyboard::shared().frame().top();
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(page, false);
    hud->setMode(ProgressHUDMode::Text);
    hud->setUserInteractionEnabled(false);
    hud->detailsLabel()->setText(QStringLiteral("8528"));
    processEvents();
    EXPECT_LE(panelInWindow(hud).bottom(), keyboardTop);
    EXPECT_GE(panelInWindow(hud).top(), 64);
    testing_support::saveScreenshot(&window, QStringLiteral("kit-core-hud-above-keyboard"));

    field->clearFocus();
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    processEvents();
    ASSERT_FALSE(SoftKeyboard::shared().isVisible());
    EXPECT_LE((hud->bezelFrame().center() - page->rect().center()).manhattanLength(), 1)
        << "back in the middle once the keyboard is down";
    field->setFocus();
    Clock::advance(SoftKeyboard::kDuration + 0.05);
    processEvents();
    EXPECT_LE(panelInWindow(hud).bottom(), keyboardTop) << "and up again when it comes back";
    field->clearFocus();
    Clock::advance(SoftKeyboard::kDuration + 0.05);
}

// A screen reader is told what a HUD says as an alert, in plain text, once each time it says
// something new; the HUD takes the user nowhere (not modal) and its labels are not read again.
TEST_F(ProgressHUDTest, AHUDIsAnAlertSaidInPlainTextEachTimeItsTextChanges) {
    testing_support::ScreenReaderAlerts alerts;
    ProgressHUD* hud = ProgressHUD::showHUDAddedTo(&host, false);
    hud->setMode(ProgressHUDMode::Text);
    hud->detailsLabel()->setTextFormat(Qt::RichText);
    hud->detailsLabel()->setText(QStringLiteral("<p align=\"center\" style=\"margin:0\">131082</p>"));
    processEvents();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(hud);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::AlertMessage);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("131082"));
    EXPECT_FALSE(face->state().modal);
    EXPECT_EQ(face->childCount(), 0);
    EXPECT_EQ(alerts.said(), QStringList{QStringLiteral("AlertMessage '131082'")});

    hud->detailsLabel()->setTextFormat(Qt::PlainText);
    hud->detailsLabel()->setText(QStringLiteral("提现成功") + QChar(QChar::LineSeparator) +
                                 QStringLiteral("预计"));
    processEvents();
    hud->detailsLabel()->setText(QStringLiteral("提现成功") + QChar(QChar::LineSeparator) +
                                 QStringLiteral("预计"));
    processEvents();
    EXPECT_EQ(alerts.said(), QStringList({QStringLiteral("AlertMessage '131082'"),
                                          QStringLiteral("AlertMessage '提现成功 预计'")}))
        << "a new text is told once, as one line";
    EXPECT_EQ(UIAccessibilityAudit::report(&host), QString());

    // A bare spinner says nothing: no alert, and nothing a reader would miss a name for.
    hud->detailsLabel()->clear();
    hud->setMode(ProgressHUDMode::Indeterminate);
    processEvents();
    EXPECT_EQ(face->role(), QAccessible::Animation);
    EXPECT_EQ(alerts.said().size(), 2);
    EXPECT_EQ(UIAccessibilityAudit::report(&host), QString());
}
