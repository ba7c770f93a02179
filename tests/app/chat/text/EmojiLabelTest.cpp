/*
 * Drives the emoji label as a widget, from text set on it to the faces it paints, the links it
 * reports and the text it copies. Most tests build a label through one helper, force a paint with
 * grab() and then read paintedFaces(), because that list describes what a paint drew. The fixture
 * puts the shared clock on virtual time, so an animated face changes frame when a test advances
 * the clock. Attachment bounds and archiving are checked without a label, and the gallery test
 * renders whole pages for two device profiles.
 */
#include "KzEmojiLabel.h"
#include "WQAttributedStringHelper.h"
#include "WQFaceAnimations.h"
#include "WQTextAttachment.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "TestSupport.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::processEvents;
using testing_support::saveScreenshot;

namespace {

// A face takes this one character in the shown text, whatever the length of its code, so positions
// after a face differ from those in the typed text.
constexpr QChar kBox(0xFFFC);

// One tap as the delegate received it. The defaulted comparison covers both link and type, which
// lets a whole list of taps be checked with a single EXPECT_EQ.
struct Tap {
    QString link;
    KzEmojiLabelLinkType type;
    friend bool operator==(const Tap&, const Tap&) = default;
};

// Keeps the taps in order of arrival and answers true to each. A test declares it before the label
// that points to it, so it is destroyed after that label.
class RecordingDelegate : public KzEmojiLabelDelegate {
public:
    bool kzEmojiLabelDidSelectLink(KzEmojiLabel*, const QString& link, KzEmojiLabelLinkType type) override {
        taps.append({link, type});
        return true;
    }
    QList<Tap> taps;
};

// An emoji label as the bubbles make one.
std::unique_ptr<KzEmojiLabel> makeLabel(const QString& text, int width = 300) {
    auto label = std::make_unique<KzEmojiLabel>();
    label->setIsKzELabel(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(16));
    label->setText(text);
    // Measured after the font and text are set, since both decide the height. Rounding up keeps a
    // fractional last line inside the widget.
    const QSizeF size = label->preferredSizeWithMaxWidth(width);
    label->resize(width, int(std::ceil(size.height())));
    return label;
}

// Switches the process-wide clock to virtual time for one test. TearDown also runs after a failed
// ASSERT, so real time is back for whatever test comes next.
class VirtualTime : public ::testing::Test {
protected:
    void SetUp() override { Clock::setVirtual(true); }
    void TearDown() override { Clock::setVirtual(false); }
};

} // namespace

using EmojiLabel = VirtualTime;

// Follows one listed and one unlisted code from text to paint. In the shown text 早 is at 0, the
// box at 1 and 好 at 2, while [不存在] keeps its five characters.
TEST_F(EmojiLabel, AListedCodeIsOneSquareBoxPaintedWithoutAnyChildViewAndAnUnlistedOneStaysText) {
    auto label = makeLabel(QStringLiteral("早[微笑]好[不存在]"));
    ASSERT_TRUE(label->attributedText());
    EXPECT_EQ(label->text(), QStringLiteral("早") + kBox + QStringLiteral("好[不存在]"));
    // The box side comes from the line height of the font and not from its point size, so the
    // expectation is computed from the metrics of the same font.
    const double side = QFontMetricsF(label->font()).height() * 1.15;
    EXPECT_DOUBLE_EQ(label->emojiBoxSide(), side);

    // grab() renders the widget at once, even when it was never shown, so the painted faces can be
    // read on the next line.
    label->grab();
    ASSERT_EQ(label->paintedFaces().size(), 1);
    EXPECT_EQ(label->paintedFaces().at(0).name, QStringLiteral("微笑"));
    EXPECT_NEAR(label->paintedFaces().at(0).rect.width(), side, 0.01);
    EXPECT_NEAR(label->paintedFaces().at(0).rect.height(), side, 0.01);
    EXPECT_TRUE(label->findChildren<QWidget*>().isEmpty());

    // A bigger font re-lays the text: the box follows the new line height.
    label->setFont(UIFontCustomFont::systemFontOfSize(24));
    // The helper measured the height for the 16 point text. The larger line needs more room before
    // it is painted again.
    label->resize(300, 80);
    label->grab();
    ASSERT_EQ(label->paintedFaces().size(), 1);
    EXPECT_NEAR(label->paintedFaces().at(0).rect.width(), QFontMetricsF(label->font()).height() * 1.15, 0.01);

    // Nothing is painted for a label its owner did not mark as an emoji label.
    auto unmarked = makeLabel(QStringLiteral("[微笑]"));
    // Undoes the mark that the helper sets, leaving the same text and size, so the mark alone
    // decides the result.
    unmarked->setIsKzELabel(false);
    unmarked->grab();
    EXPECT_TRUE(unmarked->paintedFaces().isEmpty());
}

// The decoder count is taken after the first label has painted, so painting the second label with
// the same face has to leave it unchanged. The count is compared with itself and not with a fixed
// number, because the animations object is shared and other tests may already have filled it.
TEST_F(EmojiLabel, EveryCopyOfAFaceSharesOneDecoderAndTheClockMovesItsFrames) {
    auto& animations = WQFaceAnimations::shared();
    auto first = makeLabel(QStringLiteral("[大笑][大笑]"));
    auto second = makeLabel(QStringLiteral("[大笑]"));
    first->show();
    second->show();
    first->grab();
    const int decoders = animations.decoderCount();
    second->grab();
    EXPECT_EQ(animations.decoderCount(), decoders);
    EXPECT_EQ(first->paintedFaces().size(), 2);

    const QImage before = animations.currentFrame(QStringLiteral("大笑"));
    const double wait = animations.secondsToNextFrame(QStringLiteral("大笑"));
    // A wait of zero would leave the clock practically where it is, and the frame comparison below
    // would prove nothing.
    ASSERT_GT(wait, 0);
    // The extra millisecond carries the clock past the frame boundary instead of landing on it,
    // where rounding could leave the old frame current.
    Clock::advance(wait + 0.001);
    EXPECT_NE(animations.currentFrame(QStringLiteral("大笑")), before);
}

// Thirteen faces are given 120 pixels and a single line, so some must be cut off. The faces that
// are cut must be missing from the painted list too, or they would show beneath the ellipsis.
TEST_F(EmojiLabel, AOneLineTruncatedLabelPaintsNoFaceUnderTheToken) {
    auto label = makeLabel(QStringLiteral("[微笑][大笑][酷][色][晕][困][睡][吐][嘘][哼][乖][酸][衰]"), 120);
    label->setNumberOfLines(1);
    label->setLineBreakMode(LineBreakMode::TruncatingTail);
    // The helper sized the label for wrapped text. The height is set again now that one line is
    // left.
    label->resize(120, 30);
    label->grab();
    // An empty list would satisfy the count check below and make last() invalid.
    ASSERT_FALSE(label->paintedFaces().isEmpty());
    EXPECT_LT(label->paintedFaces().size(), 13);
    // The token follows the last face shown, inside the label.
    const double token = QFontMetricsF(label->font()).horizontalAdvance(QStringLiteral("\u2026"));
    // The limit is the label width of 120 plus half a pixel for rounding in the text layout.
    EXPECT_LE(label->paintedFaces().last().rect.right() + token, 120.5);
}

// Checks the path from a mouse click through the hit test to the delegate, for one link of each of
// five kinds in a text that wraps over several lines.
TEST_F(EmojiLabel, ATapOnEachKindOfLinkReachesTheDelegateWithItsKind) {
    RecordingDelegate delegate;
    auto label = std::make_unique<KzEmojiLabel>();
    label->setIsKzELabel(true);
    // Mentions and topics become links on request, so without this the @ and # entries would be
    // missing from the link models.
    label->setIsNeedAtAndPoundSign(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(16));
    label->setDelegate(&delegate);
    const QString text = QStringLiteral("网址 https://lanxu.cn/a 邮箱 kefu@lanxu.cn 电话 138 0000 0001 找 "
                                        "@王五 看 #新品# 订单 20231213800000000123");
    label->setText(text);
    label->resize(300, int(std::ceil(label->preferredSizeWithMaxWidth(300).height())));
    label->show();
    processEvents();

    const QList<Tap> expected = {
        {"https://lanxu.cn/a", KzEmojiLabelLinkType::URL},    {"kefu@lanxu.cn", KzEmojiLabelLinkType::Email},
        {"138 0000 0001", KzEmojiLabelLinkType::PhoneNumber}, {"@王五", KzEmojiLabelLinkType::At},
        {"#新品#", KzEmojiLabelLinkType::PoundSign},
    };
    ASSERT_EQ(label->linkModels().size(), expected.size()); // the order number is no link
    for (const Tap& tap : expected) {
        SCOPED_TRACE(tap.link.toStdString());
        const qsizetype at = label->text().indexOf(tap.link);
        // indexOf gives -1 when the link text is not shown as typed, and a range starting there
        // would be meaningless.
        ASSERT_GE(at, 0);
        // The link's first character: a link that wraps has its rectangle's centre between its lines.
        const QRectF rect = label->boundingRectForCharacterRange({at, 1});
        ASSERT_FALSE(rect.isEmpty());
        // Emptied before each click, so the comparison below also catches a click that is reported
        // twice or reported for a neighbouring link.
        delegate.taps.clear();
        QTest::mouseClick(label.get(), Qt::LeftButton, {}, rect.center().toPoint());
        processEvents();
        EXPECT_EQ(delegate.taps, QList<Tap>({tap}));
    }
}

// The label shows a box but copies the code, so pasted text can be read again as a face. Clearing
// the label removes text and faces, and a copy from the cleared label leaves the clipboard alone.
TEST_F(EmojiLabel, CopyCarriesTheCodesAsTypedAndNothingClearsEverything) {
    auto label = makeLabel(QStringLiteral("好[微笑]"));
    // A known value, so that a copy that did nothing would be noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    label->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("好[微笑]"));

    label->setText(LabelText());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(label->emojiText()));
    label->grab();
    EXPECT_TRUE(label->paintedFaces().isEmpty());
    // The clipboard still holds the text of the first copy, which shows that an empty label does
    // not overwrite it with an empty string.
    label->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("好[微笑]"));

    // A message content shows its display text and copies it with the codes.
    label->setMessageContent(QStringLiteral("{\"type\":\"10\",\"uid\":\"3\",\"name\":\"王五\"}.^|你好[酷]"));
    EXPECT_EQ(label->text(), QStringLiteral("@王五你好") + kBox);
    label->copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@王五你好[酷]"));
}

// Covers three separate things: the bounds for each attachment type, what survives encoding, and
// the placing of a mention chip in a text.
TEST(TextAttachment, BoundsByKindArchiveAndChips) {
    struct Case {
        qint64 type;
        double width;
        QRectF bounds;
    };
    // Types 0 and 1 have fixed squares, of 25 and 20. Type 2 takes its width from the item, here
    // 60, and keeps the height of 20. Type 7 stands for an unlisted type and gets an empty
    // rectangle.
    for (const Case& c : {Case{0, 0, {0, -10, 25, 25}}, Case{1, 0, {0, -4, 20, 20}},
                          Case{2, 60, {0, -4, 60, 20}}, Case{7, 0, {}}}) {
        WQTextAttachment item(c.type);
        item.width = c.width;
        EXPECT_EQ(item.attachmentBounds({0, 0, 300, 20}, {12, 3}), c.bounds) << c.type;
        // Asking for the bounds also stores a frame in the item, made of the given position (12,
        // 3) and the size just returned. For type 7 that frame has no size.
        EXPECT_EQ(item.gifEmojiFrame, QRectF(QPointF(12, 3), c.bounds.size()));
    }

    WQTextAttachment chip(2);
    chip.emojiFileName = QStringLiteral("face微笑");
    chip.gifEmojiFrame = {1, 2, 3, 4};
    chip.atParamer = {{"UID", "3"}};
    const WQTextAttachment restored = WQTextAttachment::decode(chip.encode());
    // The archive brings back the file name and the frame. The type returns as 0 and the mention
    // parameters are gone, even though the chip was encoded as type 2 with a UID.
    EXPECT_EQ(restored.type(), 0);
    EXPECT_EQ(restored.emojiFileName, chip.emojiFileName);
    EXPECT_EQ(restored.gifEmojiFrame, chip.gifEmojiFrame);
    EXPECT_TRUE(restored.atParamer.isEmpty());

    RichAttributedString text(QStringLiteral("你好呀 @"));
    // The text has five characters with the typed @ at index 4, and the cursor is after it at 5.
    // The chip takes the place of that @, so the length stays 5 and the attachment is found at
    // index 4.
    WQAttributedStringHelper::attachATContent(text, {{"UID", "3"}, {"NAME", "王五"}}, 5, 2, true);
    EXPECT_EQ(text.length(), 5);
    const auto item = text.attribute(WQTextAttachment::kAttributeKey, 4).value<WQTextAttachment>();
    EXPECT_EQ(item.type(), 2);
    EXPECT_EQ(item.atParamer.value("NAME"), QStringLiteral("王五"));
    EXPECT_GT(item.width, 0);
}

// Lays out five typical messages for each profile, saves a picture of the page and checks that
// faces were painted and which links the accessibility elements offer.
TEST_F(EmojiLabel, GalleryShowsFacesLinksAPhoneNumberAndATruncatedLine) {
    for (const DeviceProfile& profile : {DeviceProfile::iPhoneX(), DeviceProfile::iPhone8()}) {
        DeviceProfile::setCurrent(profile);
        QWidget page;
        page.resize(profile.screenWidth, 360);
        UIView::setBackgroundColor(&page, QColor(0xF5, 0xF5, 0xF5));
        auto* column = new QVBoxLayout(&page);
        const QStringList texts = {
            QStringLiteral("早上好[微笑][大笑][色]今天的新品到了[星星眼]"),
            QStringLiteral("详情见 https://lanxu.example.com/goods/1024 或写信到 kefu@lanxu.cn [酷]"),
            QStringLiteral("有事打我电话 138 0000 0001，订单号 20231213800000000123 已发货[开心]"),
            QStringLiteral("@王五 看看 #周末活动# 吧[调皮][鬼脸]"),
            QStringLiteral("这一行很长很长只显示一行[晕][困][睡][哈欠][吐][生病][口罩][思考][无语]"),
        };
        // Borrowed pointers: the page is the parent of each label and deletes them when the loop
        // body ends, after the vector is gone.
        std::vector<KzEmojiLabel*> labels;
        for (const QString& text : texts) {
            auto* label = new KzEmojiLabel(&page);
            label->setIsKzELabel(true);
            label->setFont(UIFontCustomFont::systemFontOfSize(16));
            label->setLinkColor(QColor(0x34, 0x78, 0xF6));
            label->setIsNeedAtAndPoundSign(text.startsWith(QLatin1Char('@')));
            label->setText(text);
            label->setAccessibleName(QStringLiteral("消息"));
            column->addWidget(label);
            labels.push_back(label);
        }
        labels.back()->setNumberOfLines(1);
        labels.back()->setLineBreakMode(LineBreakMode::TruncatingTail);
        page.show();
        processEvents();
        // Moves the animations on before the second round of events, so the picture is taken after
        // the clock has run and not at time zero.
        Clock::advance(0.3);
        processEvents();
        const QString name = profile.screenHeight == 812 ? QStringLiteral("gallery-emoji-label-x")
                                                         : QStringLiteral("gallery-emoji-label-8");
        EXPECT_FALSE(saveScreenshot(&page, name).isEmpty());
        EXPECT_FALSE(labels.front()->paintedFaces().isEmpty());
        // Every link is offered to the screen reader, named by its text.
        QStringList spoken;
        // The third message holds a phone number and a long order number. The single entry
        // expected shows that the order number is not offered as a link.
        for (const QelAccessibilityElement& element : labels.at(2)->accessibilityElements()) {
            if (element.isLink) {
                spoken.append(element.accessibilityLabel);
            }
        }
        EXPECT_EQ(spoken, QStringList({"138 0000 0001"}));
    }
    // The profile is global, and the loop leaves the iPhone 8 set. Later tests in the same process
    // would otherwise run with it.
    DeviceProfile::setCurrent(DeviceProfile::iPhoneX());
}
