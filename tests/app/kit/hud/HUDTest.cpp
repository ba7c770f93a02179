/*
 * Calls the rv_ functions that show, replace and hide an overlay on a host widget, then checks its
 * mode, texts, sizes, timing and what a screen reader is told. The overlay is looked up again
 * after a call, which tells whether it was reused or replaced. Hide delays and animations run on
 * virtual time, so the tests advance the clock, and often process events, before they look at the
 * outcome. A separate test at the end covers dashed lines, which are added to a view as child
 * layers.
 */
#include "Clock.h"
#include "DashLineLayer.h"
#include "ProgressHUD.h"
#include "ScreenChecks.h"
#include "TestSupport.h"
#include "UIColorXXKit.h"
#include "UIViewDashLine.h"
#include "UIViewHUD.h"

#include <QAccessible>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class HUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(375, 667);
        host.setStyleSheet("background: #F6F6F6");
        host.show();
    }
    // Looks the overlay up afresh and gives null when the host has none. To follow one overlay
    // across calls, a test must keep the pointer itself.
    ProgressHUD* hud() { return ProgressHUD::HUDForView(&host); }
    bool shown() { return hud() != nullptr; }

    // Declared before the host, so virtual time is in place when the host is created and is still
    // there when it is destroyed.
    VirtualTimeScope time;
    QWidget host;
};

} // namespace

TEST_F(HUDTest, EachKindConfiguresTheOverlayAsItsRowSays) {
    struct Row {
        const char* name;
        std::function<void(QWidget*)> show;
        ProgressHUDMode mode;
        bool hasCustomView;
        QString details;
        QString label;
        int margin;
        QSize minSize;
        bool touchesPass;
    };
    // An empty {} is a default QSize of -1 by -1, which does not equal {0, 0}. The two error rows
    // make the same call: four characters keep the icon, while ten give the plain message layout
    // with margin 16. The gesture message puts its text in label, where the other rows with text
    // use details.
    const Row rows[] = {
        {"activity",
         [](QWidget* v) { rv_showActivityMessage(v, "加载中"); },
         ProgressHUDMode::Indeterminate,
         false,
         "加载中",
         "",
         20,
         {},
         false},
        {"message",
         [](QWidget* v) { rv_showMessage(v, "已复制", 1.2); },
         ProgressHUDMode::Text,
         false,
         "已复制",
         "",
         16,
         {0, 0},
         true},
        {"success",
         [](QWidget* v) { rv_showSuccess(v, "保存成功", 1.0); },
         ProgressHUDMode::CustomView,
         true,
         "保存成功",
         "",
         8,
         {110, 110},
         false},
        {"error",
         [](QWidget* v) { rv_showError(v, "网络错误", 2.0); },
         ProgressHUDMode::CustomView,
         true,
         "网络错误",
         "",
         8,
         {110, 110},
         true},
        {"long_error",
         [](QWidget* v) { rv_showError(v, "请求失败，请稍后重试", 1.2); },
         ProgressHUDMode::Text,
         false,
         "请求失败，请稍后重试",
         "",
         16,
         {0, 0},
         true},
        {"loading_badge",
         [](QWidget* v) { rv_showKJSMessage(v, "正在生成"); },
         ProgressHUDMode::CustomView,
         true,
         "",
         "",
         8,
         {110, 110},
         false},
        {"gesture_message",
         [](QWidget* v) { rv_showMessageWithGestureEnable(v, "向左滑动查看", 2.0); },
         ProgressHUDMode::Text,
         false,
         "",
         "向左滑动查看",
         20,
         {},
         true},
    };
    for (const auto& row : rows) {
        row.show(&host);
        ProgressHUD* overlay = hud();
        ASSERT_NE(overlay, nullptr) << row.name;
        EXPECT_EQ(overlay->mode(), row.mode) << row.name;
        EXPECT_EQ(overlay->customView() != nullptr, row.hasCustomView) << row.name;
        // Looks for the message inside the text, since the label may hold it within a styled
        // paragraph.
        EXPECT_TRUE(overlay->detailsLabel()->text().contains(row.details)) << row.name;
        EXPECT_EQ(overlay->label()->text(), row.label) << row.name;
        EXPECT_EQ(overlay->margin(), row.margin) << row.name;
        EXPECT_EQ(overlay->minSize(), row.minSize) << row.name;
        EXPECT_EQ(!overlay->isUserInteractionEnabled(), row.touchesPass) << row.name;
        EXPECT_EQ(overlay->bezelColor(), UIColorXXKit::colorWithHexString("#000000", 0.6)) << row.name;
        EXPECT_EQ(overlay->contentColor(), QColor(Qt::white)) << row.name;
        Clock::advance(0.35); // the show animation
        testing_support::saveScreenshot(&host, QStringLiteral("hud_%1").arg(row.name));
        // Hidden without animation and then cleared from the event queue, so that the next row
        // gets a new overlay and not one carrying this row's settings.
        ProgressHUD::hideHUDForView(&host, false);
        testing_support::processEvents();
    }
}

TEST_F(HUDTest, LoadingBadgeShowsItsWholeTextOnTheDarkPanelUnderAStyledHost) {
    rv_showKJSMessage(&host, "正在生成");
    // Runs past the show animation, so the picture below is not taken while the overlay is still
    // fading in.
    Clock::advance(0.35);
    testing_support::processEvents();
    QWidget* badge = hud()->customView();
    ASSERT_NE(badge, nullptr);
    auto* text = badge->findChild<QLabel*>();
    ASSERT_NE(text, nullptr);
    // A label narrower than its size hint would cut the text; the next check keeps it inside the
    // badge as well.
    EXPECT_GE(text->width(), text->sizeHint().width());
    EXPECT_TRUE(badge->rect().contains(text->geometry()));
    // The host's light background must not show through the badge: its corner is the panel's grey.
    const QImage shot = host.grab().toImage();
    // The picture is of the host, so the point one pixel inside the badge's corner is mapped to
    // host coordinates. The host's #F6F6F6 has a lightness of 246, far above the limit of 160.
    const QColor corner = shot.pixelColor(badge->mapTo(&host, QPoint(1, 1)));
    EXPECT_LT(corner.lightness(), 160) << qPrintable(corner.name());
}

TEST_F(HUDTest, EightCharacterRulePicksThePlainThreeSecondMessage) {
    struct Row {
        QString text;
        double duration;
        ProgressHUDMode mode;
        double stays; // seconds until the hide starts; 0: never
    };
    // Length is counted in characters, so ten Chinese characters are over the limit just as eight
    // digits reach it. The plain message ignores the given duration: 0.8 and 0 both become 3
    // seconds, so a duration of 0 keeps just the icon form on screen.
    const Row rows[] = {
        {"1234567", 1.2, ProgressHUDMode::CustomView, 1.2}, // 7 units: the failed icon for the given time
        {"12345678", 1.2, ProgressHUDMode::Text, 3.0},      // 8 units: a plain message for 3 s
        {"账号或密码错误请重试", 0.8, ProgressHUDMode::Text, 3.0},
        {"", 2.0, ProgressHUDMode::CustomView, 2.0},   // no text: the icon alone
        {"出错了", 0, ProgressHUDMode::CustomView, 0}, // duration 0 stays
        {"这是一个很长的错误", 0, ProgressHUDMode::Text, 3.0},
    };
    for (const auto& row : rows) {
        rv_showError(&host, row.text, row.duration);
        ProgressHUD* overlay = hud();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->mode(), row.mode) << qPrintable(row.text);
        // A row that is meant to stay is watched for 10 seconds instead.
        const double until = row.stays > 0 ? row.stays : 10.0;
        // Looks 0.01 s before and 0.01 s after the due time, at 1.19 and 1.21 for the first row.
        // isFinished() turns true when the hide starts, so the fade need not be waited for.
        Clock::advance(until - 0.01);
        EXPECT_FALSE(overlay->isFinished()) << qPrintable(row.text);
        Clock::advance(0.02);
        EXPECT_EQ(overlay->isFinished(), row.stays > 0) << qPrintable(row.text);
        rv_hideHUD(&host);
        // Lets the fade run out, so that the next row starts on a clear host.
        Clock::advance(0.5);
        testing_support::processEvents();
    }
}

TEST_F(HUDTest, ReuseKeepsOneOverlayAndCancelsTheEarlierAutoHide) {
    rv_showMessage(&host, "已复制", 2.0);
    ProgressHUD* first = hud();
    Clock::advance(1.0);
    rv_showActivity(&host);
    EXPECT_EQ(hud(), first); // reused, not stacked
    EXPECT_EQ(first->mode(), ProgressHUDMode::Indeterminate);
    EXPECT_TRUE(first->detailsLabel()->text().isEmpty());
    // The message had 1 second of its 2 left when the spinner took over, so 5 seconds go well past
    // its old hide time.
    Clock::advance(5.0);
    EXPECT_FALSE(first->isFinished()); // the message's hide no longer applies

    // A success over a spinner turns the same overlay into the badge, and hides on its own time.
    int completions = 0;
    rv_showSuccess(&host, "提交成功", 1.0, [&] { ++completions; });
    EXPECT_EQ(hud(), first);
    EXPECT_EQ(first->mode(), ProgressHUDMode::CustomView);
    // The hide starts after 1.0 s and the fade takes kAnimationDuration; the extra 0.01 steps over
    // the end. Only then has the completion run and the overlay left the host.
    Clock::advance(1.0 + ProgressHUD::kAnimationDuration + 0.01);
    testing_support::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(shown());

    // Hidden overlays are not reused: the next call makes a new one.
    rv_showActivity(&host);
    EXPECT_NE(hud(), nullptr);
}

TEST_F(HUDTest, GestureEnabledMessageReplacesAnyOverlayAtOnce) {
    rv_showActivity(&host);
    ProgressHUD* spinner = hud();
    rv_showMessageWithGestureEnable(&host, "左滑查看更多", 2.0);
    // Read before the clock moves or events run: the old overlay is finished at once, with no fade
    // to wait for.
    EXPECT_TRUE(spinner->isFinished());
    ASSERT_NE(hud(), nullptr);
    EXPECT_NE(hud(), spinner);
    EXPECT_FALSE(hud()->isUserInteractionEnabled());
    EXPECT_FALSE(hud()->hasCompletionBlock());
}

TEST_F(HUDTest, HideWithoutOverlayChangesNothing) {
    rv_hideHUD(&host);
    EXPECT_FALSE(shown());
    // A duration of 0 sets no automatic hide, so the message is still there a minute later.
    rv_showMessage(&host, "提示", 0);
    Clock::advance(60);
    EXPECT_TRUE(shown());
    rv_hideHUD(&host);
    // The clock has not moved since the hide, so an overlay on its way out no longer counts as the
    // host's.
    EXPECT_TRUE(hud() == nullptr);
}

// A code in a message shows whole, on one line (its spaced paragraph cut to half its width read
// "58" for 5876), and a screen reader is told it as an alert in plain text, not the paragraph.
TEST_F(HUDTest, AMessageOfACodeShowsWholeOnOneLineAndIsSaidAsAnAlert) {
    // Set up before the first message, so that its alert is collected too.
    testing_support::ScreenReaderAlerts alerts;
    for (const QString& code : {QStringLiteral("5876"), QStringLiteral("8528"), QStringLiteral("131082")}) {
        rv_showMessage(&host, code, 1.2);
        testing_support::processEvents();
        const QLabel* label = hud()->detailsLabel();
        // At least as wide as the code in the label's own font, so no digit is cut, and below two
        // line spacings in height, so it has not wrapped.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(code)) << code.toStdString();
        EXPECT_LT(label->height(), 2 * label->fontMetrics().lineSpacing()) << code.toStdString();
        EXPECT_EQ(QAccessible::queryAccessibleInterface(hud())->text(QAccessible::Name), code);
        EXPECT_EQ(testing_support::clippedTexts(&host), QStringList()) << code.toStdString();
        testing_support::saveScreenshot(&host, QStringLiteral("hud_code_%1").arg(code));
        rv_hideHUD(&host);
        Clock::advance(0.5);
        testing_support::processEvents();
    }
    // One alert for a message, in the order shown, with the bare code and no markup.
    EXPECT_EQ(alerts.said(),
              QStringList({QStringLiteral("AlertMessage '5876'"), QStringLiteral("AlertMessage '8528'"),
                           QStringLiteral("AlertMessage '131082'")}));

    // A loading badge is work under way: a busy element named by its text, not an alert. The error
    // that replaces it on the same overlay is told, and told again when it comes again.
    alerts.clear();
    rv_showKJSMessage(&host, "请求中");
    testing_support::processEvents();
    QAccessibleInterface* loading = QAccessible::queryAccessibleInterface(hud());
    EXPECT_EQ(loading->role(), QAccessible::Animation);
    EXPECT_TRUE(loading->state().busy);
    EXPECT_EQ(loading->text(QAccessible::Name), QStringLiteral("请求中"));
    // The list was cleared just before the badge, so an empty one means that showing it raised no
    // alert.
    EXPECT_EQ(alerts.said(), QStringList());
    // The second pass shows the same text again, so the alert cannot depend on the text having
    // changed.
    for (int time = 0; time < 2; ++time) {
        rv_showError(&host, "余额不足", 2.0);
        testing_support::processEvents();
    }
    // The reused overlay has to drop the badge's role and busy state, or the error would still be
    // presented as work under way.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(hud())->role(), QAccessible::AlertMessage);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(hud())->state().busy);
    EXPECT_EQ(alerts.said().join(" | "), QStringLiteral("AlertMessage '余额不足' | AlertMessage '余额不足'"));
}

TEST(DashLine, EveryCallAddsOneLayerCentredOnItsEdge) {
    QWidget horizontal;
    horizontal.resize(200, 2);
    drawDashLine(&horizontal, 1, 3.7, Qt::gray, 1);
    drawDashLine(&horizontal, 1, 3.7, Qt::gray, 1);
    const auto layers = horizontal.findChildren<DashLineLayer*>();
    // Two identical calls leave two layers, so a call does not replace an earlier line. The
    // assertion stops the test before the list is indexed.
    ASSERT_EQ(layers.size(), 2);
    // The layer has the view's size and is moved up by half its height, 2 / 2 = 1, which centres
    // it on the edge at y = 0.
    EXPECT_EQ(layers[0]->geometry(), QRect(0, -1, 200, 2));
    EXPECT_EQ(layers[0]->dashLength(), 3); // truncated to whole points

    QWidget vertical;
    vertical.resize(2, 100);
    drawDashLine(&vertical, 1, 4, Qt::gray, 0);
    // With a last argument of 0 the line is vertical: the shift is half the width, to the left,
    // centring the layer on x = 0.
    EXPECT_EQ(vertical.findChild<DashLineLayer*>()->geometry(), QRect(-1, 0, 2, 100));
}
