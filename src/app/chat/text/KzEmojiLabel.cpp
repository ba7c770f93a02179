/*
 * Shows chat text with animated faces and tappable links. setText() and setMessageContent() fetch
 * a display text from the shared cache, keep the text with its codes in m_emojiText, and pass the
 * display to the base label with a named box per face. The drawing pass finds the boxes again by
 * that name, paints the current frames, and books one repaint for the next frame change. Setters
 * such as setFont() store their value and run the kept text through setText() again. Link taps
 * come back from the base label and are unpacked for the delegate.
 */
#include "KzEmojiLabel.h"

#include "KzEmojiDisplayCache.h"
#include "KzEmojiLabelRegexPlistManager.h"
#include "WQFaceAnimations.h"

#include "WQEmojiBundle.h"

#include "Dispatch.h"
#include "UIFontCustomFont.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEmojiAscentShare = 0.8;
constexpr double kPressedLinkGrey = 0.631;
// Floor for the repaint delay, so that a wait of zero does not turn into back-to-back repaints.
constexpr double kShortestFrameWait = 0.01;
// Allowed width error per box: a run of three faces with side 20 is painted when it measures
// between 59.25 and 60.75.
constexpr double kBoxWidthTolerance = 0.25;

TextAttributes linkStyle(const QColor& color) {
    return {{TextAttribute::kUnderlineStyle, 0}, {TextAttribute::kForegroundColor, color}};
}

// A value that holds neither kind of string gives an empty result, which copy() takes as nothing
// to copy.
QString plainCharacters(const LabelText& text) {
    if (const auto* plain = std::get_if<QString>(&text)) {
        return *plain;
    }
    if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        return rich->string();
    }
    return {};
}

} // namespace

KzEmojiLabel::KzEmojiLabel(QWidget* parent) : WQQelAttributedLabel(parent) {
    // The base constructor ran only its own defaults.
    commonInit();
}

KzEmojiLabel::~KzEmojiLabel() {
    // The pending repaint captures this and is queued with this as its owner, so it has to be
    // cancelled before the label is gone.
    dispatch::cancelAll(this);
}

void KzEmojiLabel::commonInit() {
    WQQelAttributedLabel::commonInit();
    setNumberOfLines(0);
    // Calls the base version on purpose: this class's setFont() would also set the text again,
    // which is pointless during setup. The line break mode below is set the same way.
    WQQelAttributedLabel::setFont(UIFontCustomFont::systemFontOfSize(14));
    setTextColor(Qt::black);
    WQQelAttributedLabel::setLineBreakMode(LineBreakMode::CharWrapping);
    setLineSpacing(4);
    setLinkAttributes(linkStyle(kDefaultLinkColor));
    TextAttributes active = linkStyle(kDefaultLinkColor);
    active.insert(TextAttribute::kBackgroundFillColor,
                  QColor::fromRgbF(kPressedLinkGrey, kPressedLinkGrey, kPressedLinkGrey));
    setActiveLinkAttributes(active);
}

const QHash<QString, QString>& KzEmojiLabel::emojiDictionary() {
    return WQEmojiBundle::faceDictionary();
}

KzEmojiLabelDelegate* KzEmojiLabel::delegate() const {
    // Gives null when the base holds no delegate or one of another type, so callers have to check.
    return dynamic_cast<KzEmojiLabelDelegate*>(WQQelAttributedLabel::delegate());
}

double KzEmojiLabel::emojiBoxSide() const {
    return QFontMetricsF(font()).height() * kEmojiBoxFactor;
}

KzEmojiDisplayOptions KzEmojiLabel::displayOptions() const {
    KzEmojiDisplayOptions options;
    options.disableEmoji = m_disableEmoji;
    options.threeCommon = !m_disableThreeCommon;
    options.atAndPoundSign = m_isNeedAtAndPoundSign;
    // The custom dictionary counts only together with a custom pattern; a plist name alone leaves
    // the default pattern and face list in use.
    if (m_customEmojiRegularExpression) {
        options.customPattern = m_customEmojiRegularExpression;
        options.customDictionary = m_customEmojiDictionary;
    }
    return options;
}

TextAttributes KzEmojiLabel::faceAttributes(const QString& name, double side) {
    TextAttachment box;
    box.width = side;
    // The box stands on the baseline with a fifth of it below: a side of 20 gives an ascent of 16
    // and a descent of 4.
    box.ascent = side * kEmojiAscentShare;
    box.descent = side - box.ascent;
    return {{TextAttribute::kAttachment, QVariant::fromValue(box)}, {kImageNameAttribute, name}};
}

RichAttributedString KzEmojiLabel::facedDisplay(const KzEmojiDisplayText& display, double side) {
    RichAttributedString shown(display.string);
    // A row of the same face takes its attributes at once: each change walks the runs.
    for (qsizetype i = 0; i < display.faces.size();) {
        const auto& face = display.faces.at(i);
        // Counts neighbours with the same name and no character between them. Equal faces at
        // positions 5, 6 and 7 become one range of start 5 and length 3, which the drawing pass
        // splits into boxes again.
        qsizetype row = 1;
        while (i + row < display.faces.size() && display.faces.at(i + row).name == face.name &&
               display.faces.at(i + row).position == face.position + row) {
            ++row;
        }
        shown.addAttributes(faceAttributes(face.name, side), {face.position, row});
        i += row;
    }
    return shown;
}

RichAttributedString KzEmojiLabel::styledDisplay(const KzEmojiDisplayText& display, double faceSide,
                                                 const TextAttributes& textAttributes,
                                                 const TextAttributes& linkAttributes) {
    RichAttributedString styled = facedDisplay(display, faceSide);
    styled.addAttributes(textAttributes, styled.fullRange());
    // Links go on after the text attributes, so that the link colour holds where both set one.
    for (const KzEmojiLink& link : display.links) {
        styled.addAttributes(linkAttributes, {link.start, link.length});
    }
    return styled;
}

// With a source, the result has the same characters as display.string once the codes are replaced,
// so the link ranges found there fit it too. That holds only if the display was built from the
// source's own characters.
RichAttributedString KzEmojiLabel::attributedDisplay(const KzEmojiDisplayText& display,
                                                     const RichAttributedString* source) const {
    const double side = emojiBoxSide();
    if (!source) {
        return facedDisplay(display, side);
    }
    // The caller's attributes stay; each code gives way to a box carrying the attributes the
    // code had. From the end, so the positions before each replacement still hold.
    RichAttributedString shown = *source;
    // With codes of length 4 at 2 and 10, replacing the first one first would move the second to 7
    // and make its sourceStart wrong.
    for (auto face = display.faces.crbegin(); face != display.faces.crend(); ++face) {
        TextAttributes attributes = source->attributesAt(face->sourceStart);
        const TextAttributes box = faceAttributes(face->name, side);
        // The box attributes overwrite those of the code where both have the same key.
        for (auto it = box.cbegin(); it != box.cend(); ++it) {
            attributes.insert(it.key(), it.value());
        }
        shown.replaceCharacters({face->sourceStart, face->sourceLength},
                                RichAttributedString(QString(kObjectReplacementCharacter), attributes));
    }
    return shown;
}

RichAttributedString
KzEmojiLabel::mutableAttributeStringWithEmojiText(const RichAttributedString& text) const {
    KzEmojiDisplayOptions options = displayOptions();
    // Faces are wanted here even when the label itself has them switched off. The display is built
    // directly, without the cache, and its links are not used.
    options.disableEmoji = false;
    return attributedDisplay(KzEmojiDisplayTextBuilder::build(text.string(), options), &text);
}

TextAttributes KzEmojiLabel::linkAttributesForText() const {
    return m_useCutomLinkAttriConfig ? linkAttributes()
                                     : linkStyle(m_linkColor.isValid() ? m_linkColor : kDefaultLinkColor);
}

void KzEmojiLabel::setLaidOutText(const QString& text, const LaidOutText& laidOut) {
    setLinkAttributes(linkAttributesForText());
    m_emojiText = text;
    // The recorded rectangles belong to the previous text; the next drawing pass fills the list
    // again.
    m_paintedFaces.clear();
    WQQelAttributedLabel::setLaidOutText(laidOut);
}

void KzEmojiLabel::setTextLaidOutLater(const QString& text) {
    setLinkAttributes(linkAttributesForText());
    m_emojiText = text;
    m_paintedFaces.clear();
    // The base is called directly because this class's setText() would overwrite the text just
    // kept with the empty value.
    WQQelAttributedLabel::setText(LabelText());
}

void KzEmojiLabel::setText(const LabelText& text) {
    setLinkAttributes(linkAttributesForText());
    // Set while showDisplay() hands over text that already has its faces. Without this exit the
    // faced text would replace m_emojiText, losing the codes, and would be parsed a second time.
    if (m_ignoreSetText) {
        WQQelAttributedLabel::setText(text);
        return;
    }
    m_emojiText = text;
    m_paintedFaces.clear();
    if (const auto* plain = std::get_if<QString>(&text)) {
        showDisplay(*KzEmojiDisplayCache::shared().displayText(*plain, displayOptions()), nullptr);
    } else if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        // The rich text goes along as the source so its own attributes survive; the plain branch
        // passes none and takes the label's style.
        showDisplay(*KzEmojiDisplayCache::shared().displayText(rich->string(), displayOptions()), rich);
    } else {
        WQQelAttributedLabel::setText(text);
    }
}

void KzEmojiLabel::setMessageContent(const QString& content) {
    const auto display = KzEmojiDisplayCache::shared().messageDisplayText(content, displayOptions());
    setLinkAttributes(linkAttributesForText());
    // What is kept (and copied) is the text as shown, face codes in it.
    QString shownWithCodes = display->string;
    // Walks from the end because each replacement lengthens the string. A face named x at position
    // 1 between a and b gives "a[x]b". The result is plain text, so a later resetText() goes
    // through setText() and not through this method.
    for (auto face = display->faces.crbegin(); face != display->faces.crend(); ++face) {
        shownWithCodes.replace(face->position, 1, QLatin1Char('[') + face->name + QLatin1Char(']'));
    }
    m_emojiText = LabelText(shownWithCodes);
    m_paintedFaces.clear();
    showDisplay(*display, nullptr);
}

void KzEmojiLabel::showDisplay(const KzEmojiDisplayText& display, const RichAttributedString* source) {
    const RichAttributedString shown = attributedDisplay(display, source);
    if (source) {
        WQQelAttributedLabel::setText(LabelText(shown));
    } else {
        // The label's own font, colour and paragraph go over the whole text, then come back
        // through setText(), which the guard passes straight to the base.
        m_ignoreSetText = true;
        WQQelAttributedLabel::setText(LabelText(shown), ConfigureBlock());
        m_ignoreSetText = false;
    }
    if (display.links.isEmpty()) {
        return;
    }
    QList<TextCheckingResult> results;
    results.reserve(display.links.size());
    for (const KzEmojiLink& link : display.links) {
        // The link's kind and text travel packed in the replacement string of a correction result;
        // didSelectLinkWithTextCheckingResult() unpacks them on a tap.
        results.append(TextCheckingResult::correctionCheckingResult({link.start, link.length},
                                                                    link.replacementString()));
    }
    addLinksWithTextCheckingResults(results, linkAttributes());
}

void KzEmojiLabel::resetText() {
    // Passes a copy, since setText() assigns m_emojiText while it still reads its argument.
    setText(LabelText(m_emojiText));
}

QSizeF KzEmojiLabel::sizeThatFits(QSizeF size) const {
    QSizeF fitted = WQQelAttributedLabel::sizeThatFits(size);
    if (attributedText() && !attributedText()->isEmpty()) {
        fitted.rheight() += 1;
    }
    return fitted;
}

QSizeF KzEmojiLabel::preferredSizeWithMaxWidth(double width) const {
    const UIEdgeInsets insets = textInsets();
    // A width of 200 with left and right insets of 10 is measured as 180, with no limit on the
    // height.
    return sizeThatFits({width - insets.left - insets.right, std::numeric_limits<double>::max()});
}

void KzEmojiLabel::setFont(const QFont& font) {
    WQQelAttributedLabel::setFont(font);
    // The face boxes in the current text were sized from the old font, so they have to be built
    // again.
    resetText();
}

void KzEmojiLabel::setLineBreakMode(LineBreakMode mode) {
    WQQelAttributedLabel::setLineBreakMode(mode);
    resetText();
}

void KzEmojiLabel::setDisableEmoji(bool disable) {
    m_disableEmoji = disable;
    resetText();
}

void KzEmojiLabel::setDisableThreeCommon(bool disable) {
    m_disableThreeCommon = disable;
    resetText();
}

void KzEmojiLabel::setIsNeedAtAndPoundSign(bool need) {
    m_isNeedAtAndPoundSign = need;
    resetText();
}

void KzEmojiLabel::setCustomEmojiRegex(const QString& pattern) {
    m_customEmojiRegex = pattern;
    // An empty pattern returns the label to the built-in one. A custom pattern shows no faces
    // until a plist name has supplied its dictionary; the two may be set in either order, as both
    // set the text again.
    m_customEmojiRegularExpression =
        pattern.isEmpty()
            ? nullptr
            : KzEmojiLabelRegexPlistManager::sharedInstance().regularExpressionForRegex(pattern);
    resetText();
}

void KzEmojiLabel::setCustomEmojiPlistName(const QString& name) {
    QString fileName = name;
    // The suffix check ignores case: "faces" becomes "faces.plist", while "Faces.PLIST" stays as
    // it is. An empty name drops the dictionary.
    if (!fileName.isEmpty() && !fileName.toLower().endsWith(QStringLiteral(".plist"))) {
        fileName += QStringLiteral(".plist");
    }
    m_customEmojiPlistName = fileName;
    m_customEmojiDictionary = fileName.isEmpty()
                                  ? nullptr
                                  : KzEmojiLabelRegexPlistManager::sharedInstance().emojiDictForKey(fileName);
    resetText();
}

void KzEmojiLabel::copy() {
    const QString text = plainCharacters(m_emojiText);
    // With nothing to copy, the clipboard keeps what it had.
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

bool KzEmojiLabel::didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>& result) {
    // Links added by showDisplay() are of the correction type; a result of another type is
    // answered with false, as is one that does not parse or has no delegate to go to.
    if (!result || result->resultType != TextCheckingType::Correction) {
        return false;
    }
    const auto link = KzEmojiLinkDetector::parseReplacementString(result->replacementString);
    KzEmojiLabelDelegate* target = delegate();
    if (!link || !target) {
        return false;
    }
    return target->kzEmojiLabelDidSelectLink(this, link->second, link->first);
}

void KzEmojiLabel::drawOtherForEndWithFrame(const RichTextFrame& frame, const QRectF& rect,
                                            QPainter* painter) {
    m_paintedFaces.clear();
    const double side = emojiBoxSide();
    const double ascent = side * kEmojiAscentShare;
    WQFaceAnimations& animations = WQFaceAnimations::shared();
    // Shortest wait among the faces met in this pass; a negative value means none of them is due
    // to change.
    double nextChange = -1;
    const auto& truncation = frame.truncation();
    // Only the lines this pass shows: a long text has thousands off screen.
    auto [first, last] = frame.linesMeeting(QRectF(exposedRect()).translated(-rect.topLeft()));
    last = std::min(last, frame.drawnLineCount());
    for (int i = first; i < last; ++i) {
        // A truncated line is drawn from its own text, the token in it: no face sits there.
        const RichTextLine& line =
            truncation && truncation->lineIndex == i ? truncation->line : frame.lines().at(size_t(i));
        for (const RichTextRun& run : line.runs) {
            const QString name = run.attributes.value(kImageNameAttribute).toString();
            const qsizetype count = run.range.length;
            // Boxes laid out for another font (a stale pass) are not painted over; layout keeps
            // advances to a 64th of a point.
            if (name.isEmpty() || count <= 0 ||
                std::abs(run.width - double(count) * side) > kBoxWidthTolerance * double(count)) {
                continue;
            }
            const QImage image = animations.currentFrame(name);
            const double wait = animations.secondsToNextFrame(name);
            if (wait >= 0 && (nextChange < 0 || wait < nextChange)) {
                nextChange = wait;
            }
            for (qsizetype k = 0; k < count; ++k) {
                // In a right-to-left run the first character sits rightmost: of three boxes, k = 0
                // takes slot 2. Looping over k keeps m_paintedFaces in text order.
                const qsizetype slot = run.rightToLeft ? count - 1 - k : k;
                const double x = rect.left() + line.drawOrigin().x() + run.x + double(slot) * side;
                double top = rect.top() + line.origin.y() - ascent;
                // A baseline at 12 with an ascent of 16 puts the top at -4, above the label, so
                // m_originY is used in its place.
                if (top < 0) {
                    top = m_originY;
                }
                const QRectF box(x, top, side, side);
                if (!image.isNull()) {
                    painter->drawImage(box, image);
                }
                // Recorded even when the image is null, so the list tells where the box is and not
                // that a picture was drawn.
                m_paintedFaces.append({name, box});
            }
        }
    }
    // The repaint leads to another drawing pass, which books the next one. The chain ends by
    // itself when a pass meets no face that will change.
    if (nextChange >= 0) {
        scheduleNextFrame(nextChange);
    }
}

void KzEmojiLabel::scheduleNextFrame(double seconds) {
    // One repaint is pending at a time; passes drawn for other reasons, such as scrolling, do not
    // add more timers.
    if (m_frameTask != 0) {
        return;
    }
    m_frameTask = dispatch::mainAfter(
        std::max(seconds, kShortestFrameWait),
        [this] {
            // Marks the task as done; otherwise the check above would refuse every later request
            // and the faces would stop moving.
            m_frameTask = 0;
            update();
        },
        this);
}
