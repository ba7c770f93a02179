// The rich text label gallery: every way the label places, cuts and decorates text, on both
// phone profiles, saved as screenshots and checked with the screen-reader audit.
#include "../core/KitTestHelpers.h"
#include "DeviceProfile.h"
#include "RichTextTestSupport.h"
#include "UIAccessibilityAudit.h"
#include "UIView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace richtext_tests;
using testing_support::saveScreenshot;

namespace {

// Mixes Chinese, Latin, a web address and a phone number, so one string serves for wrapping, for
// truncation and for the two links.
const QString kChat =
    QStringLiteral("今天下午三点在会议室见 see you at 3pm, 详情 https://lanxu.example/m/42 回复 13800000001");
// No spaces, so the first line fills the width and the token has to cut into it.
const QString kDense =
    QStringLiteral("今天下午三点在会议室见面请带上笔记本电脑和项目资料以及上周的会议纪要谢谢大家的配合");

// A label with a faint frame so its bounds show in the picture.
class FramedLabel : public WQQelAttributedLabel {
public:
    using WQQelAttributedLabel::WQQelAttributedLabel;

protected:
    // The backdrop is painted first and the base class draws the text over it. With the order
    // reversed the fill would cover the text.
    void paintEvent(QPaintEvent* event) override {
        {
            // The inner block ends this painter before the base class paints, because a widget can
            // have just one active painter at a time.
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0xF6F6F6));
            const QRectF inner = textInsets().insetRect(QRectF(rect()));
            // The second colour marks the area left inside the insets. Without insets the two
            // rectangles are equal and the step is skipped.
            if (inner != QRectF(rect())) {
                painter.fillRect(inner, QColor(0xFFF4D6));
            }
            painter.setPen(QColor(0xCCCCCC));
            // A one-pixel pen is centred on its line, so moving each edge in by half a pixel keeps
            // the frame whole and inside the label. For a height of 24 it runs from 0.5 to 23.5.
            painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
        }
        WQQelAttributedLabel::paintEvent(event);
    }
};

// Builds its whole picture in the constructor, one captioned sample under another. It keeps the
// link label and its pressed link as members so that the test can compare them after the gallery
// is shown.
class Gallery : public QWidget {
public:
    explicit Gallery(const DeviceProfile& profile) {
        setFixedSize(profile.screenSize());
        UIView::setBackgroundColor(this, Qt::white);
        auto* column = new QVBoxLayout(this);
        // The top margin clears the status bar of the profile. The side margins of 12 each are the
        // 24 taken off the screen width where a label's height is measured.
        column->setContentsMargins(12, profile.statusBarHeight + 4, 12, 12);
        column->setSpacing(4);
        const auto caption = [&](const QString& text) {
            auto* label = new QLabel(text, this);
            QFont font = label->font();
            font.setPixelSize(11);
            label->setFont(font);
            column->addWidget(label);
        };
        // Fixes the height before the label joins the column, so the layout cannot stretch or
        // squeeze a sample.
        const auto add = [&](FramedLabel* label, int height) {
            label->setFixedHeight(height);
            column->addWidget(label);
            return label;
        };
        // The common start of each sample. Zero lines means no limit; samples that show truncation
        // set their own limit afterwards.
        const auto make = [&]() {
            auto* label = new FramedLabel(this);
            label->setFont(fontOfSize(15));
            label->setTextColor(QColor(0x1C1919));
            label->setNumberOfLines(0);
            return label;
        };

        caption(QStringLiteral("top / centre / bottom"));
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        // The values follow the captions from left to right: 1 is top, 0 is centre and 2 is
        // bottom.
        for (const int alignment : {1, 0, 2}) {
            auto* label = make();
            label->setVerticalAlignment(alignment);
            label->setTextAlignment(TextAlignment::Center);
            label->setText(alignment == 1   ? QStringLiteral("顶部 top")
                           : alignment == 0 ? QStringLiteral("居中 centre")
                                            : QStringLiteral("底部 bottom"));
            // Far higher than one line at size 15, so the three positions can be told apart. These
            // labels go into the row and not through add(), which would stack them in the column.
            label->setFixedHeight(60);
            row->addWidget(label);
        }
        column->addLayout(row);

        caption(QStringLiteral("truncate head / middle / tail, one line"));
        for (const LineBreakMode mode : {LineBreakMode::TruncatingHead, LineBreakMode::TruncatingMiddle,
                                         LineBreakMode::TruncatingTail}) {
            auto* label = make();
            label->setNumberOfLines(1);
            label->setLineBreakMode(mode);
            label->setVerticalAlignment(1);
            // Too long for one line at either profile's width, so each mode has to cut it.
            label->setText(kDense);
            add(label, 24);
        }
        caption(QStringLiteral("two lines, tail with a token of its own"));
        {
            auto* label = make();
            label->setNumberOfLines(2);
            label->setVerticalAlignment(1);
            // The token has its own colour and font, so in the picture it stands out from the text
            // it follows.
            label->setAttributedTruncationToken(RichAttributedString(
                QStringLiteral("…全文"), {{TextAttribute::kForegroundColor, QColor(0x3B7CFF)},
                                          {TextAttribute::kFont, fontOfSize(15)}}));
            // The text is doubled so that it overruns two lines and the token has to appear.
            label->setText(kChat + kChat);
            add(label, 44);
        }

        caption(QStringLiteral("insets 8, 16, 8, 16"));
        {
            auto* label = make();
            label->setTextInsets({8, 16, 8, 16});
            label->setText(kChat);
            // Measured after the insets and the text are set, because both change the height. The
            // width is what the column leaves: on a screen 375 wide it is 351.
            add(label, int(label->sizeThatFits({double(profile.screenWidth - 24), 0}).height()));
        }

        caption(QStringLiteral("boxes, strike, superscript, inline box"));
        {
            auto* label = make();
            label->setVerticalAlignment(1);
            RichAttributedString text(QStringLiteral("标签 tag  原价 ¥199  x2 "),
                                      label->labelTextAttributes());
            // Ranges are a start and a length, counted in characters of the string above. {0, 6}
            // covers the tag with its inner space, and {8, 7} below covers the price from its
            // first character to its last digit.
            text.addAttributes({{TextAttribute::kBackgroundFillColor, QColor(0xFFE1E8)},
                                {TextAttribute::kBackgroundStrokeColor, QColor(0xFF174B)},
                                {TextAttribute::kBackgroundCornerRadius, 4.0},
                                {TextAttribute::kForegroundColor, QColor(0xFF174B)}},
                               {0, 6});
            text.addAttributes(
                {{TextAttribute::kStrikeOut, true}, {TextAttribute::kForegroundColor, QColor(0x999999)}},
                {8, 7});
            text.addAttribute(TextAttribute::kSuperscript, 1, {17, 1});
            QImage face(20, 20, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so the corners around the circle would be
            // garbage without this.
            face.fill(Qt::transparent);
            {
                // The block ends the painter before the image is copied into the attachment.
                QPainter p(&face);
                p.setRenderHint(QPainter::Antialiasing);
                p.setBrush(QColor(0xFFC83D));
                p.setPen(Qt::NoPen);
                p.drawEllipse(face.rect());
            }
            // The inline box takes the place of one character in the text. This string consists of
            // that single character, so its full range is exactly where the attachment belongs.
            RichAttributedString box(QString(kObjectReplacementCharacter), label->labelTextAttributes());
            box.addAttribute(TextAttribute::kAttachment, QVariant::fromValue(TextAttachment{20, 16, 4, face}),
                             box.fullRange());
            text.append(box);
            label->setText(text);
            add(label, 28);
        }

        caption(QStringLiteral("links, the first pressed"));
        {
            auto* label = make();
            label->setVerticalAlignment(1);
            label->setText(kChat);
            // Positions are looked up in the label's own text, so links are added after setText.
            // The lengths are fixed: 26 characters for the address and 11 for the number.
            const QString string = label->text();
            const qsizetype urlAt = string.indexOf(QStringLiteral("https://"));
            pressed = label->addLinkToURL(QUrl(QStringLiteral("https://lanxu.example/m/42")), {urlAt, 26});
            label->addLinkToPhoneNumber(QStringLiteral("13800000001"),
                                        {string.indexOf(QStringLiteral("138")), 11});
            // Shows the pressed look without a touch. The test later checks that this link is
            // still the active one once the gallery has been shown.
            label->setActiveLink(pressed);
            label->setIsNotLongPG(true);
            linkLabel = label;
            // Like the inset sample, this one is as high as its wrapped text needs, so both links
            // are in the picture.
            add(label, int(label->sizeThatFits({double(profile.screenWidth - 24), 0}).height()));
        }

        caption(QStringLiteral("shadow, dimmed links"));
        {
            auto* label = make();
            label->setVerticalAlignment(1);
            // An alpha of 120 out of 255 leaves the shadow a little under half opaque.
            label->setShadowColor(QColor(0, 0, 0, 120));
            label->setShadowOffset({1, 2});
            label->setShadowRadius(3);
            label->setNumberOfLines(1);
            label->setText(QStringLiteral("带阴影的文字 shadowed, https://lanxu.example"));
            label->addLinkToURL(QUrl(QStringLiteral("https://lanxu.example")),
                                {label->text().indexOf(QStringLiteral("https")), 21});
            label->setTintAdjustmentMode(UIViewTintAdjustmentMode::Dimmed);
            label->setIsNotLongPG(true);
            add(label, 26);
        }
        // Takes up the height left over, so the samples stay together at the top of the screen.
        column->addStretch();
    }

    WQQelAttributedLabelLinkPtr pressed;
    WQQelAttributedLabel* linkLabel = nullptr;
};

TEST(RichTextGalleryTest, BothProfiles) {
    for (const auto& [name, profile] :
         {std::pair{"x", DeviceProfile::iPhoneX()}, std::pair{"8", DeviceProfile::iPhone8()}}) {
        // Adds the profile's name to any failure inside the loop, as the same checks run for both.
        SCOPED_TRACE(name);
        Gallery gallery(profile);
        gallery.show();
        // Pending layout and paint events run before the frames are read and the picture is taken.
        testing_support::processEvents();
        // Every label shows all it was given or cuts it with a token; none overflows its width.
        for (auto* label : gallery.findChildren<WQQelAttributedLabel*>()) {
            const auto frame = label->layoutFrame();
            // The frame is used as a pointer right below. A failed assertion ends the whole test,
            // so a profile still to come is not tried.
            ASSERT_TRUE(frame);
            for (const RichTextLine& line : frame->lines()) {
                // Checks the right edge: a line's start plus its width must fit the frame. The
                // half pixel allows for rounding in the text measurements.
                EXPECT_LE(line.origin.x() + line.width, frame->rect().width() + 0.5);
            }
        }
        EXPECT_EQ(gallery.linkLabel->activeLink(), gallery.pressed);
        EXPECT_EQ(UIAccessibilityAudit::report(&gallery), QString());
        // The name in the file title keeps the two profiles' pictures apart.
        EXPECT_FALSE(saveScreenshot(&gallery, QStringLiteral("richtext_gallery_%1").arg(name)).isEmpty());
    }
}

} // namespace
