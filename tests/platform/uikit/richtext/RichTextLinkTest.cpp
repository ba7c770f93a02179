// Text and links of the rich text label: styling, detection, pressed and dimmed links, touches,
// long presses, hit testing, copy and the screen reader's elements.
#include "../core/KitTestHelpers.h"
#include "RichTextTestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIHitTest.h"
#include "UILongPressGestureRecognizer.h"
#include "UIView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace richtext_tests;

namespace {

// Notes each link callback as one string, so a test can compare a whole sequence of calls with a
// QStringList. The prefixes "url", "phone", "result" and "long url" tell which method was reached.
class RecordingDelegate : public WQQelAttributedLabelDelegate {
public:
    QStringList calls;
    // When this is off the URL callback returns false before it appends, so a declined link leaves
    // no entry in calls and only what answers after it shows up.
    bool answersUrl = true;
    bool attributedLabelDidSelectLinkWithURL(WQQelAttributedLabel*, const QUrl& url) override {
        if (!answersUrl) {
            return false;
        }
        calls.append(QStringLiteral("url ") + url.toString());
        return true;
    }
    bool attributedLabelDidSelectLinkWithPhoneNumber(WQQelAttributedLabel*, const QString& phone) override {
        calls.append(QStringLiteral("phone ") + phone);
        return true;
    }
    // Tests tell by this entry whether the generic method was reached; the result itself is not
    // looked at.
    bool
    attributedLabelDidSelectLinkWithTextCheckingResult(WQQelAttributedLabel*,
                                                       const std::optional<TextCheckingResult>&) override {
        calls.append(QStringLiteral("result"));
        return true;
    }
    bool attributedLabelDidLongPressLinkWithURL(WQQelAttributedLabel*, const QUrl& url, QPointF) override {
        calls.append(QStringLiteral("long url ") + url.toString());
        return true;
    }
};

// Records calls of the protected hook and answers true, which counts as handled. A call without a
// result is noted as "none", so it cannot be mistaken for no call.
class EmojiLikeLabel : public WQQelAttributedLabel {
public:
    QStringList hooks;

protected:
    bool didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>& result) override {
        hooks.append(result ? result->url.toString() : QStringLiteral("none"));
        return true;
    }
};

// A 300 x 200 window holding a label with "visit https://a.example now, call 13800000001".
class LabelLinksTest : public ::testing::Test {
protected:
    // The ranges count characters of kText: "visit " is 0 to 5, the URL 6 to 22, " now, call " 23
    // to 33 and the phone number 34 to 44. The links have to follow setText, because a new text
    // drops the links added before it. Changing kText means changing these ranges and the indexes
    // used in the tests.
    void SetUp() override {
        window.resize(300, 200);
        label = new EmojiLikeLabel();
        // From here the window owns the label and deletes it with its other children, so the
        // fixture has no teardown for it.
        label->setParent(&window);
        label->setFont(fontOfSize(16));
        label->setNumberOfLines(0);
        label->setVerticalAlignment(1);
        label->setGeometry(20, 20, 260, 60);
        label->setDelegate(&delegate);
        label->setText(kText);
        url = label->addLinkToURL(QUrl(QStringLiteral("https://a.example")), {6, 17});
        phone = label->addLinkToPhoneNumber(QStringLiteral("13800000001"), {34, 11});
        window.show();
    }
    // The middle of a character, in the label's coordinates.
    [[nodiscard]] QPointF pointOf(qsizetype index) const {
        // The label is asked anew on each call, so the point fits the text and layout of that
        // moment. A point kept across setText or setGeometry may no longer lie on its character.
        const QRectF r = label->boundingRectForCharacterRange({index, 1});
        return r.center();
    }
    void press(QPointF at) { QTest::mousePress(label, Qt::LeftButton, {}, at.toPoint()); }
    void move(QPointF at) { QTest::mouseMove(label, at.toPoint()); }
    void release(QPointF at) { QTest::mouseRelease(label, Qt::LeftButton, {}, at.toPoint()); }
    [[nodiscard]] QColor colourAt(qsizetype index) const {
        // Reads the colour stored in the attributed text, not a painted pixel, so these tests need
        // no rendering.
        return label->attributedText()->attribute(TextAttribute::kForegroundColor, index).value<QColor>();
    }

    const QString kText = QStringLiteral("visit https://a.example now, call 13800000001");
    // Members are destroyed in reverse order, so being declared before the window keeps this scope
    // alive until the window and its label are gone.
    VirtualTimeScope time;
    QWidget window;
    EmojiLikeLabel* label = nullptr;
    RecordingDelegate delegate;
    // Kept so that tests can compare activeLink() and linkAtPoint() with the very link that was
    // added, not with an equal one.
    WQQelAttributedLabelLinkPtr url;
    WQQelAttributedLabelLinkPtr phone;
};

TEST_F(LabelLinksTest, PlainTextIsStyledByTheLabel) {
    WQQelAttributedLabel plain;
    plain.setFont(fontOfSize(15));
    plain.setTextColor(QColor(0x333333));
    plain.setKern(1.5);
    plain.setLineSpacing(4);
    plain.setNumberOfLines(3);
    // With three lines allowed this mode does not reach the paragraph style, which gets word
    // wrapping. The same setting comes through further down, once the label has a single line, so
    // it is kept and not overwritten.
    plain.setLineBreakMode(LineBreakMode::TruncatingTail);
    plain.setText(QStringLiteral("styled"));
    TextAttributes attributes = plain.attributedText()->attributesAt(0);
    EXPECT_EQ(attributes.value(TextAttribute::kFont).value<QFont>(), fontOfSize(15));
    EXPECT_EQ(attributes.value(TextAttribute::kForegroundColor).value<QColor>(), QColor(0x333333));
    EXPECT_EQ(attributes.value(TextAttribute::kKern).toDouble(), 1.5);
    ParagraphStyle style = attributes.value(TextAttribute::kParagraphStyle).value<ParagraphStyle>();
    EXPECT_EQ(style.lineSpacing, 4);
    EXPECT_EQ(style.lineBreakMode, LineBreakMode::WordWrapping) << "several lines always wrap by words";
    EXPECT_DOUBLE_EQ(style.minimumLineHeight, QFontMetricsF(fontOfSize(15)).height());

    // The new size reaches the characters of the next text only. The minimum line height still
    // comes from the 15-pixel font given to setFont, so the two sizes differ on purpose in these
    // checks.
    plain.setMFontSize(17);
    plain.setNumberOfLines(1);
    plain.setText(QStringLiteral("bigger"));
    attributes = plain.attributedText()->attributesAt(0);
    EXPECT_EQ(attributes.value(TextAttribute::kFont).value<QFont>().pixelSize(), 17);
    style = attributes.value(TextAttribute::kParagraphStyle).value<ParagraphStyle>();
    EXPECT_DOUBLE_EQ(style.minimumLineHeight, QFontMetricsF(fontOfSize(15)).height())
        << "heights still from font";
    EXPECT_EQ(style.lineBreakMode, LineBreakMode::TruncatingTail);
}

TEST_F(LabelLinksTest, LinkAttributeBecomesALinkAndEqualTextIsNotStoredAgain) {
    WQQelAttributedLabel plain;
    RichAttributedString text(QStringLiteral("see the page"));
    // "see the " takes characters 0 to 7, so {8, 4} is "page". The address is given as a string
    // here and comes back from the link as a QUrl.
    text.addAttribute(TextAttribute::kLink, QStringLiteral("https://b.example/x"), {8, 4});
    plain.setText(text);
    ASSERT_EQ(plain.links().size(), 1);
    EXPECT_EQ(plain.links().first().range, (TextRange{8, 4}));
    EXPECT_EQ(plain.links().first().url, QUrl(QStringLiteral("https://b.example/x")));
    (void)plain.framesetter();
    // The count is taken after framesetter() has been called once, so a build that was still due
    // is not mistaken for one caused by the next assignment.
    const int builds = plain.framesetterBuildCount();
    // Hands the label its own text back. An unchanged count after the next framesetter() call
    // shows that equal text keeps the layout already built.
    plain.setAttributedText(*plain.attributedText());
    (void)plain.framesetter();
    EXPECT_EQ(plain.framesetterBuildCount(), builds);
}

TEST_F(LabelLinksTest, DetectionAddsLinksAfterSetTextAndDropsStaleResults) {
    WQQelAttributedLabel plain;
    plain.setText(QStringLiteral("no detection https://c.example"));
    // No checking types are set yet; running events gives a detection started by mistake the
    // chance to deliver its links before the list is checked.
    testing_support::processEvents(5);
    EXPECT_TRUE(plain.links().isEmpty());
    plain.setEnabledTextCheckingTypes(quint64(TextCheckingType::Link));
    plain.setText(QStringLiteral("detected https://c.example here"));
    EXPECT_TRUE(plain.links().isEmpty()) << "links arrive after setText returns";
    ASSERT_TRUE(testing_support::waitFor([&] { return !plain.links().isEmpty(); }));
    // "detected " is 9 characters and the address 17, so the link covers 9 to 25. Index 10 below
    // therefore lies inside it and shows the link's blue and underline.
    EXPECT_EQ(plain.links().first().range, (TextRange{9, 17}));
    EXPECT_EQ(plain.attributedText()->attribute(TextAttribute::kForegroundColor, 10).value<QColor>(),
              QColor(0x0000FF));
    EXPECT_EQ(plain.attributedText()->attribute(TextAttribute::kUnderlineStyle, 10).toInt(), 1);

    // The second text replaces the first before events run. The link found in the first would be
    // {6, 17}, ending at 23, while the second has only 17 characters, so applying the stale result
    // would also reach past the end of the text.
    plain.setText(QStringLiteral("first https://d.example"));
    plain.setText(QStringLiteral("replaced, no link"));
    // The detection of the replaced text has run and handed over what it found.
    QThreadPool::globalInstance()->waitForDone();
    testing_support::processEvents();
    EXPECT_TRUE(plain.links().isEmpty());
}

TEST_F(LabelLinksTest, PressingRestoresExactlyTheSavedText) {
    // A copy, not a reference, because the label's own text changes while a link is pressed.
    const RichAttributedString before = *label->attributedText();
    label->setActiveLink(url);
    EXPECT_EQ(colourAt(7), QColor(0xFF0000));
    // Goes from one pressed link straight to another without a null between. The first link has to
    // get its blue back before the second turns red; otherwise the text saved for the second would
    // contain the first one's red, and the final comparison would fail.
    label->setActiveLink(phone);
    EXPECT_EQ(colourAt(7), QColor(0x0000FF)) << "only the second pressed link shows pressed";
    EXPECT_EQ(colourAt(35), QColor(0xFF0000));
    label->setActiveLink(nullptr);
    EXPECT_EQ(*label->attributedText(), before);

    // With no pressed attributes on the label and none on the link, pressing has nothing to apply.
    // Setting and clearing such a link must still leave the text equal to the saved one. The link
    // covers "visit" and is handed to setActiveLink without being added to the label.
    label->setActiveLinkAttributes({});
    auto bare = std::make_shared<WQQelAttributedLabelLink>(
        std::nullopt, std::nullopt, std::nullopt,
        TextCheckingResult::linkCheckingResult({0, 5}, QUrl("x:y")));
    label->setActiveLink(bare);
    EXPECT_EQ(*label->attributedText(), before);
    label->setActiveLink(nullptr);
    EXPECT_EQ(*label->attributedText(), before);
}

TEST_F(LabelLinksTest, DimmedLinksTurnGreyAndBack) {
    // Dimming changes two attributes, colour and underline, and both are read at index 7, inside
    // the URL. Going back to Normal has to restore both.
    label->setTintAdjustmentMode(UIViewTintAdjustmentMode::Dimmed);
    EXPECT_EQ(colourAt(7), QColor(0x808080));
    EXPECT_EQ(label->attributedText()->attribute(TextAttribute::kUnderlineStyle, 7).toInt(), 0);
    label->setTintAdjustmentMode(UIViewTintAdjustmentMode::Normal);
    EXPECT_EQ(colourAt(7), QColor(0x0000FF));
    EXPECT_EQ(label->attributedText()->attribute(TextAttribute::kUnderlineStyle, 7).toInt(), 1);
}

TEST_F(LabelLinksTest, TouchPhases) {
    int taps = 0;
    // This block belongs to the URL link alone. The phone link has none, so its tap at the end
    // goes to the delegate.
    url->setLinkTapBlock([&](WQQelAttributedLabel*, const WQQelAttributedLabelLinkPtr&) { ++taps; });
    const RichAttributedString unpressed = *label->attributedText();

    press(pointOf(8));
    EXPECT_EQ(label->activeLink(), url);
    EXPECT_EQ(colourAt(8), QColor(0xFF0000));
    release(pointOf(8));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(*label->attributedText(), unpressed);
    EXPECT_TRUE(delegate.calls.isEmpty()) << "the tap block replaces the delegate";

    press(pointOf(8));
    // A y of 55 is still within the label's height of 60, so the finger leaves the link but not
    // the label.
    move(QPointF(pointOf(8).x(), 55));
    EXPECT_EQ(label->activeLink(), nullptr) << "moving off unpresses at once";
    // Coming back to the same character does not revive the touch: the release is no tap, and the
    // count stays at 1.
    move(pointOf(8));
    release(pointOf(8));
    EXPECT_EQ(taps, 1) << "no tap once the finger left the link";

    press(pointOf(36));
    release(pointOf(36));
    // Comparing the whole list also proves that the two earlier touches on the URL told the
    // delegate nothing.
    EXPECT_EQ(delegate.calls, QStringList{"phone 13800000001"});
    EXPECT_TRUE(label->hooks.isEmpty());
}

TEST_F(LabelLinksTest, EmojiLabelHookAnswersOnlyWhatTheDelegateDoesNot) {
    label->setIsKzELabel(true);
    press(pointOf(8));
    release(pointOf(8));
    EXPECT_EQ(delegate.calls, QStringList{"url https://a.example"});
    EXPECT_TRUE(label->hooks.isEmpty());
    // The second tap takes the other branch: the URL callback returns false and records nothing,
    // then the hook notes the address and returns true, which ends the chain before "result" could
    // be added. So calls still holds just the entry of the first tap.
    delegate.answersUrl = false;
    press(pointOf(8));
    release(pointOf(8));
    EXPECT_EQ(label->hooks, QStringList{"https://a.example"});
    EXPECT_EQ(delegate.calls.size(), 1) << "a handled hook keeps the generic method silent";
}

TEST_F(LabelLinksTest, LaterOfTwoOverlappingLinksWins) {
    // The new link covers 8 to 12 and lies wholly inside the URL at 6 to 22. Index 9 belongs to
    // both and goes to the one added last; index 6 belongs to the first alone.
    auto inner = label->addLinkToURL(QUrl(QStringLiteral("https://inner.example")), {8, 5});
    EXPECT_EQ(label->linkAtCharacterIndex(9), inner);
    EXPECT_EQ(label->linkAtCharacterIndex(6), url);
    EXPECT_EQ(label->linkAtPoint(pointOf(9)), inner);
}

TEST_F(LabelLinksTest, ProbesAroundAPoint) {
    // One line, with a link at the left edge: "visit" itself.
    label->setText(QStringLiteral("visit and more"));
    // The new text has dropped the fixture's links, so this is the only one that can be found.
    auto edge = label->addLinkToURL(QUrl(QStringLiteral("https://edge.example")), {0, 5});
    // Ten points left of the label's edge, outside the label itself. Only the extended touch area
    // or a large enough radius reaches the link from there.
    const QPointF left(-10, pointOf(0).y());
    EXPECT_EQ(label->linkAtPoint(left), nullptr);
    label->setExtendsLinkTouchArea(true);
    EXPECT_EQ(label->linkAtPoint(left), edge);
    // The text starts at about x = 0, so the gap to the link is about 10 points: a radius of 2.5
    // falls short and 12.5 bridges it.
    EXPECT_EQ(label->linkAtRadius(2.5, left), nullptr);
    EXPECT_EQ(label->linkAtRadius(12.5, left), edge);
    struct Probe {
        const char* name;
        QPointF point;
        bool found;
    };
    // The points are computed after the text was replaced, so they fit "visit and more". Index 2
    // is in the link at 0 to 4, index 8 is in "and", and a y of 58 is below the line but within
    // the label's height of 60.
    const std::vector<Probe> probes = {
        {"past the 15-point margin", QPointF(-16, pointOf(0).y()), false},
        {"below the last line", QPointF(pointOf(2).x(), 58), false},
        {"on the link", pointOf(2), true},
        {"past its end", pointOf(8), false},
    };
    // With the extension off again, only a point on the link itself may answer.
    label->setExtendsLinkTouchArea(false);
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(label->linkAtPoint(p.point) != nullptr, p.found);
    }
}

TEST_F(LabelLinksTest, HitTestTakesLinkTouchesDownToAlphaOneHundredth) {
    QWidget* behind = &window;
    // The hit test starts at the window, so the point is mapped from the label's coordinates to
    // the window's.
    const QPoint over = label->mapTo(&window, pointOf(8).toPoint());
    // The limit is inclusive: 0.01 still takes the touch and 0.009 lets it through. The alpha then
    // goes back to 1 so that it plays no part in the check beside the label.
    UIView::applyAlpha(label, 0.01);
    EXPECT_EQ(UIHitTest::hitTest(&window, over), label);
    UIView::applyAlpha(label, 0.009);
    EXPECT_NE(UIHitTest::hitTest(&window, over), label);
    UIView::applyAlpha(label, 1.0);
    // Eight points left of the label, which starts at x = 20, so the point is at about 12 and
    // still inside the window. The link added next covers "visit" and so touches that edge; the
    // fixture's own links start further right.
    const QPoint aside = label->mapTo(&window, QPoint(-8, int(pointOf(0).y())));
    label->addLinkToURL(QUrl(QStringLiteral("https://edge.example")), {0, 5});
    label->setExtendsLinkTouchArea(true);
    EXPECT_EQ(UIHitTest::hitTest(&window, aside), label) << "a link just outside still takes the touch";
    (void)behind;
}

TEST_F(LabelLinksTest, LongPress) {
    QStringList behind;
    // Stands for the long press of the bubble around the label. Only Began is noted, so one press
    // gives at most one entry however many states follow.
    auto* bubblePress = new UILongPressGestureRecognizer([&](UIGestureRecognizer* r) {
        if (r->state() == UIGestureRecognizer::State::Began) {
            behind.append(QStringLiteral("bubble"));
        }
    });
    addGestureRecognizer(&window, bubblePress);
    // The clock is moved and events are run while the button is still down, so a long press can
    // begin before the release. Releasing first would make this a plain tap.
    const auto longPress = [&] {
        press(pointOf(8));
        Clock::advance(0.6);
        testing_support::processEvents();
        release(pointOf(8));
        testing_support::processEvents();
    };
    label->setIsNotLongPG(true);
    longPress();
    EXPECT_EQ(behind, QStringList{"bubble"});
    EXPECT_TRUE(delegate.calls.isEmpty()) << "the bubble's long press cancels the link's touch";
    EXPECT_EQ(label->activeLink(), nullptr);

    // Both lists are emptied so that the second round is judged by its own calls alone.
    behind.clear();
    delegate.calls.clear();
    label->setIsNotLongPG(false);
    longPress();
    EXPECT_EQ(delegate.calls, QStringList{"long url https://a.example"})
        << "the long press takes the touch: no tap";
    EXPECT_EQ(label->activeLink(), nullptr);
}

TEST_F(LabelLinksTest, CopyAndEditActions) {
    EXPECT_TRUE(label->canPerformAction(UIResponderAction::Copy));
    for (const auto action :
         {UIResponderAction::Paste, UIResponderAction::Select, UIResponderAction::SelectAll,
          UIResponderAction::Cut, UIResponderAction::Delete}) {
        EXPECT_FALSE(label->canPerformAction(action));
    }
    // Nothing was selected beforehand; copying takes the label's whole text.
    label->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), kText);
}

TEST_F(LabelLinksTest, AccessibilityElements) {
    QList<QelAccessibilityElement> elements = label->accessibilityElements();
    // Two links and one element for the whole text. The links come first, in the order of the text
    // here, and the last element covers the label's full rectangle.
    ASSERT_EQ(elements.size(), 3);
    EXPECT_EQ(elements[0].accessibilityLabel, QStringLiteral("https://a.example"));
    EXPECT_TRUE(elements[0].accessibilityValue.isEmpty()) << "characters equal to the URL need no value";
    EXPECT_EQ(elements[1].accessibilityLabel, QStringLiteral("13800000001"));
    EXPECT_EQ(elements[2].accessibilityLabel, kText);
    EXPECT_EQ(elements[2].boundingRect, QRectF(label->rect()));
    EXPECT_EQ(elements[0].boundingRect, label->boundingRectForCharacterRange({6, 17}));

    label->setActiveLink(url);
    label->setActiveLink(nullptr);
    EXPECT_EQ(label->accessibilityElements()[0].boundingRect, elements[0].boundingRect)
        << "pressing keeps the list";

    // Replacing the text drops the fixture's two links, so the count of 3 is again two links and
    // the whole text. {2, 5} is "title" and {8, 4} is "link".
    label->setText(QStringLiteral("a title link"));
    label->addLinkToURL(QUrl(QStringLiteral("https://t.example")), {2, 5});
    label->addLinkToDate(QDateTime(QDate(2026, 5, 1), QTime(9, 30)), {8, 4});
    elements = label->accessibilityElements();
    ASSERT_EQ(elements.size(), 3);
    // The characters "title" do not show where the link leads, so the address becomes the value.
    EXPECT_EQ(elements[0].accessibilityValue, QStringLiteral("https://t.example"));
    // The expected text is formatted with the same default locale, so the check holds whatever
    // language the machine uses.
    EXPECT_EQ(elements[1].accessibilityValue,
              QLocale().toString(QDateTime(QDate(2026, 5, 1), QTime(9, 30)), QLocale::LongFormat));

    WQQelAttributedLabel bare;
    bare.setText(QStringLiteral("no links"));
    bare.resize(100, 30);
    // Without links the whole text is still offered, as a single element the size of the label.
    ASSERT_EQ(bare.accessibilityElements().size(), 1);
    EXPECT_EQ(bare.accessibilityElements()[0].boundingRect, QRectF(0, 0, 100, 30));
}

TEST_F(LabelLinksTest, ScreenReaderSeesAndPressesEachLink) {
    int taps = 0;
    url->setLinkTapBlock([&](WQQelAttributedLabel*, const WQQelAttributedLabelLinkPtr&) { ++taps; });
    QAccessibleInterface* link =
        UIAccessibilityAudit::find(&window, QAccessible::Link, QStringLiteral("https://a.example"));
    ASSERT_TRUE(link);
    // The accessible press goes the way of a tap: it runs the link's block once and leaves no link
    // pressed behind.
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(label->activeLink(), nullptr);
    QAccessibleInterface* phoneLink =
        UIAccessibilityAudit::find(&window, QAccessible::Link, QStringLiteral("13800000001"));
    ASSERT_TRUE(phoneLink);
    EXPECT_EQ(phoneLink->text(QAccessible::Value), QString()) << "the value says nothing more than the name";
    // Covers "visit", so the element's name is that word and the address moves to the value.
    label->addLinkToURL(QUrl(QStringLiteral("https://v.example")), {0, 5});
    QAccessibleInterface* titled =
        UIAccessibilityAudit::find(&window, QAccessible::Link, QStringLiteral("visit"));
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->text(QAccessible::Value), QStringLiteral("https://v.example"));
    label->setIsNotLongPG(true); // as in a bubble, whose own long press serves the label
    // The audit gives its findings as text; an empty string means it has none for the whole
    // window.
    EXPECT_EQ(UIAccessibilityAudit::report(&window), QString());
}

// A link's element stays where the link is drawn when the label's size, insets or alignment
// change after a screen reader first asked for it: a press at the element's middle lands on
// the link.
TEST_F(LabelLinksTest, ALinksElementFollowsTheLinkWhereverTheLabelDrawsIt) {
    // Searches again on each call, so each check reads the element as a screen reader would find
    // it after the change.
    const auto linkElement = [this] {
        return UIAccessibilityAudit::find(&window, QAccessible::Link, QStringLiteral("https://a.example"));
    };
    ASSERT_NE(linkElement(), nullptr);
    const QRect first = linkElement()->rect();
    // The changes add up: the narrower label still has centred text, and the last step keeps the
    // insets of the one before. Reordering the rows changes the layouts that are tested.
    const struct {
        const char* change;
        std::function<void()> apply;
    } changes[] = {
        {"taller, text centred",
         [this] {
             label->setVerticalAlignment(0);
             label->setGeometry(20, 20, 260, 600);
         }},
        {"narrower", [this] { label->setGeometry(20, 20, 180, 600); }},
        {"inset",
         [this] {
             label->setTextInsets(UIEdgeInsets{40, 30, 0, 0});
         }},
        {"at the bottom", [this] { label->setVerticalAlignment(2); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        change.apply();
        QAccessibleInterface* element = linkElement();
        ASSERT_NE(element, nullptr);
        // The link's rectangle is in the label's coordinates, while an accessible one is in the
        // screen's. It is rounded outwards to whole pixels first and then moved by the label's
        // place on the screen.
        const QRect expected = label->boundingRectForCharacterRange({6, 17}).toAlignedRect().translated(
            label->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(element->rect(), expected);
        EXPECT_EQ(label->linkAtPoint(label->mapFromGlobal(element->rect().center())), url)
            << "a press at the element's middle misses the link";
    }
    // Guards the test itself: if no change had moved the link, the comparisons above would prove
    // nothing about following it.
    EXPECT_NE(linkElement()->rect(), first);
}

TEST_F(LabelLinksTest, ArchiveWithoutAttributedTextRestoresStyledPlainText) {
    QVariantMap archive = label->encode();
    // Without this entry decode has to build the text from the plain "text" entry and the archived
    // style, which is the path under test.
    archive.remove(QStringLiteral("attributedText"));
    archive[QStringLiteral("text")] = QStringLiteral("restored");
    archive[QStringLiteral("kern")] = 0.1;
    WQQelAttributedLabel restored;
    restored.decode(archive);
    EXPECT_EQ(restored.text(), QStringLiteral("restored"));
    // The kern comes back in single precision. 0.1f widened to double is about 0.1000000015, so
    // comparing with 0.1 would fail.
    EXPECT_EQ(restored.kern(), double(0.1f));
    EXPECT_TRUE(restored.attributedText()->attributesAt(0).contains(TextAttribute::kParagraphStyle));
    EXPECT_TRUE(restored.linkModels().isEmpty()) << "the plain text road starts without links";
    WQQelAttributedLabel full;
    // The untouched archive takes the other path and brings back both links and an equal
    // attributed text.
    full.decode(label->encode());
    EXPECT_EQ(full.linkModels().size(), 2);
    EXPECT_EQ(*full.attributedText(), *label->attributedText());
    EXPECT_EQ(restored.linkBackgroundEdgeInset(), (UIEdgeInsets{0, -1, 0, -1}));
}

} // namespace
