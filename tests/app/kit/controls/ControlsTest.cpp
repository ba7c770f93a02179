/*
 * Drives real widgets and reads back their images, rectangles, colours and text to check the
 * gradient buttons, the aligned label, the placeholder text view and the button inset helpers.
 * Several tests loop over a table that pairs an input with its expected result. The text view
 * tests share a fixture with a second field that takes the focus away, because gaining and losing
 * focus is what begins and ends editing. The last test lays the buttons out in one panel and saves
 * a picture of it.
 */
#include "GRLabel.h"
#include "PlaceholderTextView.h"
#include "RVBlackGradientButton.h"
#include "RVGradientButton.h"
#include "TestSupport.h"
#include "UIButtonWQEdgeInsets.h"
#include "UIColorXXKit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QImage squareImage(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::darkGray);
    return image;
}

// Types text as an input method commits it (key clicks carry only ASCII).
void commitText(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    // The event has no preedit part, so the string goes in as finished text. sendEvent delivers it
    // before returning, so the caller can read the result at once.
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(GradientButton, CornerRadiusIsFixedAtTheFirstLayout) {
    struct Row {
        double radiusBefore;
        int height;
        double expected;
    };
    // A radius of zero or below becomes half the height, 44 / 2 = 22 and 40 / 2 = 20, while the
    // positive 4 is kept.
    const Row rows[] = {{0, 44, 22}, {4, 44, 4}, {-1, 40, 20}};
    for (const auto& row : rows) {
        RVGradientButton button;
        button.setMCornerRadius(row.radiusBefore);
        button.resize(200, row.height);
        button.show();
        EXPECT_TRUE(button.isConfigImage());
        EXPECT_DOUBLE_EQ(button.cornerRadius(), row.expected);
        button.setMCornerRadius(10); // after the first layout: no effect
        // A visible widget handles its resize at once, so a radius worked out again would read 10
        // from the new setting or 30 from 60 / 2.
        button.resize(300, 60);
        EXPECT_DOUBLE_EQ(button.cornerRadius(), row.expected);
    }
}

TEST(GradientButton, StatesShowTheirBackgroundsAndTitleColours) {
    RVGradientButton button;
    button.setTitle("登录");
    button.resize(335, 44);
    button.show();
    // An exact match at pixel (0, 0) needs an image filled right into its corner.
    EXPECT_EQ(button.currentBackgroundImage().pixelColor(0, 0), UIColorXXKit::buttonNormalBackgroundColor());
    EXPECT_EQ(button.currentTitleColor(), QColor(Qt::white));
    button.setDown(true);
    // Equality works because 0.8 is exactly 204 / 255, so it survives storage in 8 bits. The
    // literal is a float because alphaF() returns one in Qt 6.
    EXPECT_EQ(button.currentBackgroundImage().pixelColor(0, 0).alphaF(), 0.8f);
    // Released first, so that the disabled look is read without the pressed state mixed in.
    button.setDown(false);
    button.setEnabled(false);
    EXPECT_EQ(button.currentBackgroundImage().pixelColor(0, 0), UIColorXXKit::buttonDisableBackgroundColor());
    EXPECT_EQ(button.currentTitleColor(), UIColorXXKit::textDarkGrayColor());
}

TEST(GradientButton, GradientImageRunsAlongItsTypeWithAnyNumberOfStops) {
    struct Row {
        int type;
        QPoint startPixel;
        QPoint endPixel;
    };
    // startPixel must show the first colour and endPixel the last: type 1 runs down, 2 to the
    // right, 4 from bottom-left to top-right, and 0 from top-left to bottom-right.
    const Row rows[] = {
        {1, {50, 0}, {50, 99}}, {2, {0, 50}, {99, 50}}, {4, {0, 99}, {99, 0}}, {0, {0, 0}, {99, 99}}};
    for (const auto& row : rows) {
        const QImage image =
            RVGradientButton::createImageWithSize({100, 100}, {Qt::red, Qt::blue}, {0, 1}, row.type);
        // The limit is 240 and not 255 because a pixel's centre lies slightly inside the gradient,
        // where a little of the other colour is already mixed in.
        EXPECT_GT(image.pixelColor(row.startPixel).red(), 240) << row.type;
        EXPECT_GT(image.pixelColor(row.endPixel).blue(), 240) << row.type;
    }
    // Seven stops, more than the original routine had room for: each band shows its colour.
    const QList<QColor> colours = {Qt::red,  Qt::green,   Qt::blue, Qt::yellow,
                                   Qt::cyan, Qt::magenta, Qt::white};
    const QImage bands = RVGradientButton::createImageWithSize(
        {700, 10}, colours, {0, 1 / 6.0, 2 / 6.0, 0.5, 4 / 6.0, 5 / 6.0, 1}, 2);
    for (int i = 0; i < colours.size(); ++i) {
        // Stop i sits at i / 6 of the 700 pixel width, so stop 3 is at 350. The last one gives
        // 700, one past the image, and is held at 699.
        const int x = std::min(699, i * 700 / 6);
        const QColor shown = bands.pixelColor(x, 5);
        // The differences of the three channels are added up. Stops are about 117 pixels apart, so
        // a channel going from 0 to 255 moves about 2 per pixel, and 8 leaves room for a sample
        // just beside its stop.
        EXPECT_LE(std::abs(shown.red() - colours[i].red()) + std::abs(shown.green() - colours[i].green()) +
                      std::abs(shown.blue() - colours[i].blue()),
                  8)
            << i;
    }
    // Fewer locations than colours: the rest are spread evenly.
    const QImage spread =
        RVGradientButton::createImageWithSize({100, 10}, {Qt::red, Qt::green, Qt::blue}, {}, 2);
    // With no locations given, three colours land at 0, 0.5 and 1, which puts pure green at x =
    // 50.
    EXPECT_GT(spread.pixelColor(50, 5).green(), 240);
}

TEST(GRLabel, TextSitsAtTopMiddleOrBottom) {
    GRLabel label;
    label.setText("一行文字");
    label.resize(200, 100);
    label.setVerticalAlignment(GRLabel::Top);
    const double lineHeight = label.textRectForBounds(QRectF(0, 0, 200, 100), 0).height();
    EXPECT_GE(lineHeight, QFontMetricsF(label.font()).height()); // one line, not the whole label
    EXPECT_LT(lineHeight, 2 * QFontMetricsF(label.font()).lineSpacing());
    struct Row {
        int alignment;
        double y;
    };
    // The expected y follows from the measured line height inside bounds 100 high: a line of 20
    // would start at 0, 40 or 80. The unknown alignment 7 is placed like the middle.
    const Row rows[] = {
        {0, 0}, {1, (100 - lineHeight) / 2}, {2, 100 - lineHeight}, {7, (100 - lineHeight) / 2}};
    for (const auto& row : rows) {
        label.setVerticalAlignment(row.alignment);
        const QRectF rect = label.textRectForBounds(QRectF(0, 0, 200, 100), 0);
        EXPECT_NEAR(rect.y(), row.y, 0.5) << row.alignment;
        EXPECT_NEAR(rect.height(), lineHeight, 0.5);
    }
    EXPECT_EQ(GRLabel().verticalAlignment(), GRLabel::Middle);
}

// Stacks the text view above a line edit in one active window. Moving the focus between the two
// begins and ends editing, and setup leaves it on the line edit, so a test starts with the view
// idle.
class PlaceholderTextViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        view = new PlaceholderTextView;
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        view->setTextColor(UIColorXXKit::textBlackColor());
        view->setPlaceholder("说点什么");
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        // Widgets get keyboard focus only in the active window, so the focus changes that follow
        // depend on this wait. If it fails, the test body is skipped.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other->setFocus();
    }
    void beginEditing() { view->setFocus(); }
    void endEditing() { other->setFocus(); }

    // Owns both fields through its layout and deletes them with itself, so the two pointers below
    // must not be deleted.
    QWidget window;
    PlaceholderTextView* view = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(PlaceholderTextViewTest, PlaceholderShowsOnlyWhileEmptyAndNotEditing) {
    EXPECT_TRUE(view->isShowingPlaceholder());
    // The placeholder is not content, so text() stays empty while it is on screen.
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(view->displayedTextColor(), UIColorXXKit::textPlaceholderColor());
    beginEditing();
    EXPECT_FALSE(view->isShowingPlaceholder());
    EXPECT_EQ(view->displayedTextColor(), UIColorXXKit::textBlackColor());
    commitText(view, "你好");
    endEditing();
    EXPECT_FALSE(view->isShowingPlaceholder());
    EXPECT_EQ(view->text(), "你好");
    EXPECT_EQ(view->displayedTextColor(), UIColorXXKit::textBlackColor());
}

// The view must know from its own state, and not by comparing strings, whether it shows the
// placeholder. Otherwise this typed text would read as empty and be cleared at the next focus.
TEST_F(PlaceholderTextViewTest, TypingExactlyThePlaceholderKeepsTheText) {
    beginEditing();
    commitText(view, "说点什么");
    endEditing();
    EXPECT_EQ(view->text(), "说点什么");
    beginEditing();
    EXPECT_EQ(view->text(), "说点什么"); // beginning again does not clear real text
}

TEST_F(PlaceholderTextViewTest, EmptyPlaceholderShowsNothingAndChangePlaceholderReplacesContent) {
    view->setPlaceholder("");
    // Ending an edit with no text is the moment a placeholder would come back, so the round trip
    // is needed to show that an empty one does not.
    beginEditing();
    endEditing();
    EXPECT_FALSE(view->isShowingPlaceholder());

    view->setText("草稿");
    // Works while the view holds text: text() no longer returns the draft, and the placeholder
    // appears in the colour passed here in place of the usual one.
    view->setChangePlaceholder("按住说话", Qt::red);
    EXPECT_TRUE(view->isShowingPlaceholder());
    EXPECT_EQ(view->text(), "");
    EXPECT_EQ(view->displayedTextColor(), QColor(Qt::red));
}

TEST_F(PlaceholderTextViewTest, TapReportsItsLocationAndTopEdgeInsetsTheContent) {
    QPointF tapped(-1, -1);
    // Captures a local by reference, while the view belongs to the fixture and outlives this body,
    // so no tap may arrive after the test returns.
    view->setTapPoint([&](QPointF p) { tapped = p; });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(tapped, QPointF(30, 12));
    view->setTopEdge(8);
    // The inset moves the viewport itself down by 8, not just the text inside it.
    EXPECT_EQ(view->viewport()->geometry().top(), view->contentsRect().top() + 8);
}

TEST(ButtonEdgeInsets, ImagePositionTypesSetBothInsets) {
    RVButton button;
    button.setImage(squareImage(20));
    button.setTitle("分享");
    // Measured with the button's own font in bounds too large to cut or wrap the title, because
    // the expected insets below are built from this size.
    const QSizeF title = sizeForText("分享", button.titleFont(), {1e6, 1e6}, NSLineBreakMode::TruncatingTail);
    const double tw = title.width();
    const double th = title.height();
    struct Row {
        int type;
        UIEdgeInsets titleInsets;
        UIEdgeInsets imageInsets;
    };
    // Insets are listed as top, left, bottom, right, and 26 is the image's 20 plus the gap of 6.
    // Type 0 has the image left of the title, 1 right, 2 above and 3 below. The negative values
    // pull one part across the space the other takes up.
    const Row rows[] = {
        {0, {0, 6, 0, 0}, {0, 0, 0, 6}},
        {1, {0, -20, 0, 26}, {0, tw + 6, 0, -tw}},
        {2, {0, -20, -26, 0}, {-(th + 6), 0, 0, -tw}},
        {3, {-26, -20, 0, 0}, {0, 0, -(th + 6), -tw}},
    };
    for (const auto& row : rows) {
        setImagePositionWithType(&button, row.type, 6);
        EXPECT_EQ(button.titleEdgeInsets(), row.titleInsets) << row.type;
        EXPECT_EQ(button.imageEdgeInsets(), row.imageInsets) << row.type;
    }
    setImagePositionWithType(&button, 9, 6); // unknown type: nothing changes
    EXPECT_EQ(button.titleEdgeInsets(), rows[3].titleInsets);

    // Type 0 draws the image and the title 6 points apart.
    setImagePositionWithType(&button, 0, 6);
    button.resize(120, 40);
    EXPECT_NEAR(button.titleRect().left() - button.imageRect().right(), 6, 0.01);
}

TEST(ButtonEdgeInsets, EdgeInsetsMoveTheImageToAnEdgeOrCorner) {
    RVButton button;
    button.setImage(squareImage(20));
    button.resize(100, 40);
    struct Row {
        int where;
        double margin;
        UIEdgeInsets expected;
    };
    // Opposite sides get opposite values, so the image moves without changing size. Centred in 100
    // by 40, the 20 point image starts at (40, 10), so 40 and 10 take it to the edges. A margin of
    // 4 shortens both moves, to 36 and 6.
    const Row rows[] = {
        {5, 0, {-10, 40, 10, -40}}, // top-right
        {0, 0, {-10, 0, 10, 0}},    // top
        {6, 4, {6, -36, -6, 36}},   // bottom-left, 4 points in
        {42, 0, {10, 40, -10, -40}} // any other: bottom-right
    };
    for (const auto& row : rows) {
        setEdgeInsetsWithType(&button, 1, row.where, row.margin);
        EXPECT_EQ(button.imageEdgeInsets(), row.expected) << row.where;
    }
    setEdgeInsetsWithType(&button, 1, 5, 0);
    // The right edge of a QRectF is left plus width, so flush means exactly 100, not 99 as with a
    // QRect.
    EXPECT_EQ(button.imageRect().topRight(), QPointF(100, 0)); // flush with the top-right corner
}

TEST(ControlScreens, GradientButtonsInEveryState) {
    QWidget panel;
    panel.setStyleSheet("background: white");
    auto* layout = new QVBoxLayout(&panel);
    layout->setSpacing(12);
    const QString titles[] = {"登录", "提交 (按下)", "不可用"};
    QList<RVGradientButton*> buttons;
    for (const auto& title : titles) {
        // The panel's layout makes the button a child of the panel, which deletes it.
        auto* button = new RVGradientButton;
        button->setTitle(title);
        button->setFixedSize(335, 44);
        layout->addWidget(button);
        buttons.append(button);
    }
    auto* dark = new RVBlackGradientButton;
    dark->setTitle("立即分享");
    dark->setFixedSize(335, 44);
    layout->addWidget(dark);
    buttons[1]->setDown(true);
    buttons[2]->setEnabled(false);
    panel.resize(375, 260);
    panel.show();
    // Lets pending layout and painting finish before pixels are read.
    QApplication::processEvents();
    EXPECT_TRUE(dark->isConfigImage());
    const QImage picture = dark->grab().toImage();
    // Both samples lie at half the height, 22 of 44, near the two ends of the 335 width, so a
    // gradient running across gives two colours.
    EXPECT_NE(picture.pixelColor(2, 22), picture.pixelColor(330, 22)); // a gradient, not a flat fill
    testing_support::saveScreenshot(&panel, "gradient_buttons");
}
