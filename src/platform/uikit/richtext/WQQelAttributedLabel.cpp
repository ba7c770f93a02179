/*
 * Holds a label's rich text, styles the links in it, and measures and lays it out. Plain text is
 * styled from the label's properties first; every text change then passes through
 * setAttributedText(), which marks the framesetter as stale. A link lives in two places, as
 * attributes in the text and as a model in m_linkModels. Detection runs in a background task and
 * hands its results back to the main thread, where they count only if the characters are still the
 * same. Measuring and layout share the framesetter, which is rebuilt when next asked for.
 */
#include "WQQelAttributedLabel.h"
#include "WQQelAttributedLabelPrivate.h"

#include "Dispatch.h"
#include "UIAccessibility.h"
#include "UIHitTest.h"
#include "UILongPressGestureRecognizer.h"
#include "UIView.h"

#include <QFontMetricsF>
#include <QPointer>

#include <cmath>

namespace {

// Least number of font lines that textRectForBounds() makes room for, so line counts 0 and 1 are
// laid out with the height of two.
constexpr int kMinimumTextRectLines = 2;

// Turns the alignment into the flush value of the frame options. Justified and Natural fall to
// 0.0, the same as Left.
double flushFactor(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::Center:
        return 0.5;
    case TextAlignment::Right:
        return 1.0;
    default:
        return 0.0;
    }
}

double fontLineHeight(const QFont& font) {
    return QFontMetricsF(font).height();
}

// QFont accepts only pixel sizes above 0, hence the lower bound of 1.
QFont systemFontOfSize(int size) {
    QFont font;
    font.setPixelSize(std::max(1, size));
    return font;
}

} // namespace

// Counts the builds made by framesetter(). One handed in through setLaidOutText() or made just for
// measuring does not count.
int WQQelAttributedLabel::framesetterBuildCount() const {
    return d->framesetterBuilds;
}

WQQelAttributedLabel::WQQelAttributedLabel(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>()) {
    m_font = systemFontOfSize(17);
    installPaintedAccessibleFactory();
    commonInit();
}

// Undoes the registrations that commonInit() made for this pointer, so that neither hit testing
// nor the recognizer list keeps pointing at a destroyed label.
WQQelAttributedLabel::~WQQelAttributedLabel() {
    UIHitTest::clearOverride(this);
    if (m_longPress) {
        removeGestureRecognizer(this, m_longPress);
    }
}

void WQQelAttributedLabel::commonInit() {
    m_userInteractionEnabled = true;
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    m_textInsets = {};
    m_lineHeightMultiple = 1.0;
    m_linkModels.clear();
    m_linkBackgroundEdgeInset = {0, -1, 0, -1};
    // QColor ignores the alpha bits of a plain QRgb value, so these six-digit colours are opaque.
    m_linkAttributes = {{TextAttribute::kUnderlineStyle, 1},
                        {TextAttribute::kForegroundColor, QColor(0x0000FF)}};
    // The underline is set to 0 rather than left out: these attributes are added over the link's
    // normal ones, and leaving the key out would keep the underline of 1.
    m_activeLinkAttributes = {{TextAttribute::kUnderlineStyle, 0},
                              {TextAttribute::kForegroundColor, QColor(0xFF0000)}};
    m_inactiveLinkAttributes = {{TextAttribute::kUnderlineStyle, 0},
                                {TextAttribute::kForegroundColor, QColor(0x808080)}};
    m_extendsLinkTouchArea = false;
    // Created once, so that another run of this method would not register a second recognizer.
    if (!m_longPress) {
        m_longPress = new UILongPressGestureRecognizer(
            [this](UIGestureRecognizer* recognizer) { longPressGestureDidFire(recognizer); });
        m_longPress->setDelegate(this);
        addGestureRecognizer(this, m_longPress);
    }
    updateLongPressAvailability();
    // A point the label takes is answered before the standard hit is considered. After that only a
    // hit on the label itself can turn into no hit; a hit on another widget, such as a child, is
    // passed on unchanged.
    UIHitTest::setOverride(this, [](QWidget* view, const QPoint& point, QWidget* standardHit) -> QWidget* {
        auto* label = static_cast<WQQelAttributedLabel*>(view);
        if (label->takesTouchAtPoint(point)) {
            return view;
        }
        // As any view: a hidden, untouchable or nearly transparent one lets touches through.
        const bool passes = !label->isUserInteractionEnabled() || !label->isVisible() ||
                            UIView::alpha(label) < kMinimumHitAlpha;
        return passes && standardHit == view ? nullptr : standardHit;
    });
}

// MARK: - text

void WQQelAttributedLabel::setText(const LabelText& text) {
    // Plain text takes a detour through the styling overload, which calls this method again with a
    // rich string.
    if (std::holds_alternative<QString>(text)) {
        setText(text, ConfigureBlock());
        return;
    }
    // Stays empty when the argument holds no string of either kind, and the label then loses its
    // text.
    std::optional<RichAttributedString> attributed;
    if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        attributed = *rich;
    }
    setAttributedText(attributed);
    setActiveLink(nullptr);
    // The old models' ranges refer to the previous text, so they must not survive it. The links of
    // the new text are added further down or when detection returns.
    m_linkModels.clear();
    d->accessibilityElements.reset();
    updateLongPressAvailability();

    if (attributed && m_attributedText && m_enabledTextCheckingTypes != 0) {
        std::shared_ptr<const TextDataDetector> detector;
        {
            // The shared pointer is copied under the lock, so the task keeps its detector alive
            // even if setEnabledTextCheckingTypes() replaces it meanwhile.
            std::lock_guard guard(d->detectorLock);
            detector = d->dataDetector;
        }
        const QPointer<WQQelAttributedLabel> weakSelf(this);
        const QString string = attributed->string();
        // The task works on its captured copies alone. The label may be gone by the time it ends,
        // so the weak pointer is looked at only back on the main thread.
        dispatch::globalAsync([weakSelf, detector, string] {
            if (!detector) {
                return;
            }
            const QList<TextCheckingResult> results = detector->matches(string);
            if (results.isEmpty()) {
                return;
            }
            // Comparing the characters drops results for a text that has since been replaced,
            // whose ranges would point at the wrong places. A change of attributes alone does not
            // drop them, as the ranges still fit. The link attributes are the ones in force at
            // this moment, not when the scan began.
            dispatch::mainAsync([weakSelf, results, string] {
                if (weakSelf && weakSelf->m_attributedText &&
                    weakSelf->m_attributedText->string() == string) {
                    weakSelf->addLinksWithTextCheckingResults(results, weakSelf->m_linkAttributes);
                }
            });
        });
    }

    if (m_attributedText) {
        // Collected first, because addLinkToURL() replaces m_attributedText, which must not happen
        // while it is being enumerated.
        QList<std::pair<QVariant, TextRange>> linked;
        m_attributedText->enumerateAttribute(TextAttribute::kLink, m_attributedText->fullRange(),
                                             [&](const QVariant& value, TextRange range) {
                                                 if (value.isValid()) {
                                                     linked.append({value, range});
                                                 }
                                             });
        for (const auto& [value, range] : linked) {
            addLinkToURL(value, range);
        }
    }
}

// Applies the label's font, colour, kerning and paragraph style, lets configure change the
// outcome, and passes the result on as a rich string. That type matters: the other overload sends
// a plain one back here.
void WQQelAttributedLabel::setText(const LabelText& text, const ConfigureBlock& configure) {
    const TextAttributes attributes = labelTextAttributes();
    RichAttributedString styled;
    if (const auto* plain = std::get_if<QString>(&text)) {
        styled = RichAttributedString(*plain, attributes);
    } else if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        styled = *rich;
        // The label's attributes cover the whole range of a rich string too, so its own values for
        // these four keys do not decide; configure is the place to set exceptions.
        styled.addAttributes(attributes, styled.fullRange());
    } else {
        setText(LabelText());
        return;
    }
    if (configure) {
        styled = configure(std::move(styled));
    }
    setText(LabelText(styled));
}

TextAttributes WQQelAttributedLabel::labelTextAttributes() const {
    ParagraphStyle paragraph;
    paragraph.alignment = m_textAlignment;
    paragraph.lineSpacing = m_lineSpacing;
    // Derived line heights come from font even when mFontSize picks another one.
    const double derived = fontLineHeight(m_font) * m_lineHeightMultiple;
    // With neither bound set, both become the derived height: a font height of 20 and a multiple
    // of 1.5 give 30 and 30, so each line is exactly 30 high even when it holds a taller run. An
    // explicit value above 0 replaces only its own bound.
    paragraph.minimumLineHeight = m_minimumLineHeight > 0 ? m_minimumLineHeight : derived;
    paragraph.maximumLineHeight = m_maximumLineHeight > 0 ? m_maximumLineHeight : derived;
    paragraph.lineHeightMultiple = m_lineHeightMultiple;
    paragraph.firstLineHeadIndent = m_firstLineIndent;
    // A truncating or clipping paragraph would not wrap, so a label of several lines gets word
    // wrapping here. Its own mode still reaches the layout through frameOptions().
    paragraph.lineBreakMode = m_numberOfLines == 1 ? m_lineBreakMode : LineBreakMode::WordWrapping;
    return {
        {TextAttribute::kFont, m_mFontSize >= 1 ? systemFontOfSize(m_mFontSize) : m_font},
        {TextAttribute::kForegroundColor, textColor()},
        {TextAttribute::kKern, m_kern},
        {TextAttribute::kParagraphStyle, QVariant::fromValue(paragraph)},
    };
}

// The text is replaced only here, so the caches built from it are dropped in one place. An equal
// text returns early and keeps the framesetter. Callers must therefore edit a copy and pass it in;
// changing m_attributedText directly would make the comparison succeed and leave stale caches.
void WQQelAttributedLabel::setAttributedText(const std::optional<RichAttributedString>& text) {
    if (text == m_attributedText) {
        return;
    }
    m_attributedText = text;
    d->fittedText.reset();
    setNeedsFramesetter();
    update();
    updateGeometry();
    m_plainText = text ? text->string() : QString();
}

// MARK: - base label

void WQQelAttributedLabel::setFont(const QFont& font) {
    m_font = font;
    updateGeometry();
}

void WQQelAttributedLabel::setTextColor(const QColor& color) {
    const QColor previous = m_textColor;
    m_textColor = color;
    // The colour is written into the rendered text wherever a range takes it from the context, so
    // a repaint alone would still show the old one.
    if (previous != color) {
        setNeedsFramesetter();
        update();
    }
}

// Text already set follows through the flush value in frameOptions(), so the framesetter can stay.
// The paragraph style takes the new value at the next styling setText().
void WQQelAttributedLabel::setTextAlignment(TextAlignment alignment) {
    m_textAlignment = alignment;
    update();
}

void WQQelAttributedLabel::setNumberOfLines(int lines) {
    // Negative counts become 0, which measure() treats as no limit.
    m_numberOfLines = std::max(0, lines);
    updateGeometry();
    update();
}

void WQQelAttributedLabel::setLineBreakMode(LineBreakMode mode) {
    m_lineBreakMode = mode;
    update();
}

void WQQelAttributedLabel::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    update();
}

void WQQelAttributedLabel::setHighlightedTextColor(const QColor& color) {
    m_highlightedTextColor = color;
    update();
}

void WQQelAttributedLabel::setShadowColor(const QColor& color) {
    m_shadowColor = color;
    update();
}

void WQQelAttributedLabel::setShadowOffset(QSizeF offset) {
    m_shadowOffset = offset;
    update();
}

void WQQelAttributedLabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSizeToFitWidth = adjusts;
    update();
}

void WQQelAttributedLabel::setMinimumScaleFactor(double factor) {
    m_minimumScaleFactor = factor;
    update();
}

void WQQelAttributedLabel::setUserInteractionEnabled(bool enabled) {
    m_userInteractionEnabled = enabled;
}

void WQQelAttributedLabel::setTextInsets(UIEdgeInsets insets) {
    m_textInsets = insets;
    // sizeThatFits() adds the insets to the text's size, so the layout has to ask for a new size.
    updateGeometry();
    update();
}

void WQQelAttributedLabel::setVerticalAlignment(int alignment) {
    m_verticalAlignment = alignment;
    update();
}

void WQQelAttributedLabel::setLinkBackgroundEdgeInset(UIEdgeInsets inset) {
    m_linkBackgroundEdgeInset = inset;
    update();
}

void WQQelAttributedLabel::setTruncationTokenString(const QString& token) {
    // Read by frameOptions() for each layout, so a repaint is enough. sizeThatFits() does not
    // measure this string.
    m_truncationTokenString = token;
    update();
}

void WQQelAttributedLabel::setTruncationTokenStringAttributes(
    const std::optional<TextAttributes>& attributes) {
    m_truncationTokenStringAttributes = attributes;
    update();
}

void WQQelAttributedLabel::setAttributedTruncationToken(const std::optional<RichAttributedString>& token) {
    m_attributedTruncationToken = token;
    // Unlike the plain token string, this token is measured together with the text in
    // sizeThatFits(), so it can change the label's size.
    updateGeometry();
    update();
}

void WQQelAttributedLabel::setShadowRadius(double radius) {
    m_shadowRadius = radius;
    update();
}

void WQQelAttributedLabel::setHighlightedShadowRadius(double radius) {
    m_highlightedShadowRadius = radius;
    update();
}

void WQQelAttributedLabel::setHighlightedShadowOffset(QSizeF offset) {
    m_highlightedShadowOffset = offset;
    update();
}

void WQQelAttributedLabel::setHighlightedShadowColor(const QColor& color) {
    m_highlightedShadowColor = color;
    update();
}

// MARK: - links

void WQQelAttributedLabel::setEnabledTextCheckingTypes(TextCheckingTypes types) {
    if (types == m_enabledTextCheckingTypes) {
        return;
    }
    // Text already set is not scanned again; the new detector serves later setText() calls. A scan
    // under way finishes with the detector it holds.
    m_enabledTextCheckingTypes = types;
    std::lock_guard guard(d->detectorLock);
    d->dataDetector = types ? std::make_shared<TextDataDetector>(types) : nullptr;
}

// Links added without a checking result are left out, so this list can be shorter than
// m_linkModels.
QList<TextCheckingResult> WQQelAttributedLabel::links() const {
    QList<TextCheckingResult> results;
    for (const auto& link : m_linkModels) {
        if (link->result()) {
            results.append(*link->result());
        }
    }
    return results;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToURL(const QVariant& url, TextRange range) {
    // The link attribute may hold a QUrl or a string. A QUrl is taken as it is, and anything else
    // is parsed from its string form.
    const QUrl parsed = url.typeId() == QMetaType::QUrl ? url.toUrl() : QUrl(url.toString());
    return addLinkWithTextCheckingResult(TextCheckingResult::linkCheckingResult(range, parsed));
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToAddress(const QVariantMap& components,
                                                                   TextRange range) {
    return addLinkWithTextCheckingResult(TextCheckingResult::addressCheckingResult(range, components));
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToPhoneNumber(const QString& phoneNumber,
                                                                       TextRange range) {
    return addLinkWithTextCheckingResult(TextCheckingResult::phoneNumberCheckingResult(range, phoneNumber));
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToDate(const QDateTime& date, TextRange range) {
    return addLinkWithTextCheckingResult(TextCheckingResult::dateCheckingResult(range, date));
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToDate(const QDateTime& date,
                                                                const QTimeZone& timeZone, double duration,
                                                                TextRange range) {
    return addLinkWithTextCheckingResult(
        TextCheckingResult::dateCheckingResult(range, date, timeZone, duration));
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::addLinkToTransitInformation(const QVariantMap& components,
                                                                              TextRange range) {
    return addLinkWithTextCheckingResult(
        TextCheckingResult::transitInformationCheckingResult(range, components));
}

WQQelAttributedLabelLinkPtr
WQQelAttributedLabel::addLinkWithTextCheckingResult(const TextCheckingResult& result) {
    return addLinkWithTextCheckingResult(result, m_linkAttributes);
}

WQQelAttributedLabelLinkPtr
WQQelAttributedLabel::addLinkWithTextCheckingResult(const TextCheckingResult& result,
                                                    const std::optional<TextAttributes>& attributes) {
    return addLinksWithTextCheckingResults({result}, attributes).value(0);
}

// Gives each link the label's active and inactive attributes as they are now. Without attributes a
// link gets none of the three sets and stays unstyled, though setActiveLink() still falls back to
// the label's pressed look for it.
QList<WQQelAttributedLabelLinkPtr>
WQQelAttributedLabel::linksFor(const QList<TextCheckingResult>& results,
                               const std::optional<TextAttributes>& attributes) const {
    QList<WQQelAttributedLabelLinkPtr> links;
    for (const TextCheckingResult& result : results) {
        links.append(std::make_shared<WQQelAttributedLabelLink>(
            attributes, attributes ? std::optional(m_activeLinkAttributes) : std::nullopt,
            attributes ? std::optional(m_inactiveLinkAttributes) : std::nullopt, result));
    }
    return links;
}

// The addLinkTo methods and the detector's results all end up here. The returned pointers are the
// stored ones, so a caller shares the very link objects that the label uses.
QList<WQQelAttributedLabelLinkPtr>
WQQelAttributedLabel::addLinksWithTextCheckingResults(const QList<TextCheckingResult>& results,
                                                      const std::optional<TextAttributes>& attributes) {
    QList<WQQelAttributedLabelLinkPtr> links = linksFor(results, attributes);
    addLinks(links);
    return links;
}

void WQQelAttributedLabel::addLink(const WQQelAttributedLabelLinkPtr& link) {
    addLinks({link});
}

void WQQelAttributedLabel::addLinks(const QList<WQQelAttributedLabelLinkPtr>& links) {
    if (m_attributedText) {
        // All links are styled on one copy that is set once, so adding many of them makes the
        // framesetter stale only once.
        RichAttributedString styled = *m_attributedText;
        for (const auto& link : links) {
            if (link->attributes()) {
                styled.addAttributes(*link->attributes(), link->range());
            }
        }
        setAttributedText(styled);
    }
    update();
    m_linkModels.append(links);
    d->accessibilityElements.reset();
    updateLongPressAvailability();
}

void WQQelAttributedLabel::updateLongPressAvailability() {
    // Off while it could never act, so a label without links does not claim long presses.
    if (m_longPress) {
        m_longPress->setEnabled(!m_isNotLongPG && !m_linkModels.isEmpty());
    }
}

void WQQelAttributedLabel::setIsNotLongPG(bool ignores) {
    m_isNotLongPG = ignores;
    updateLongPressAvailability();
}

// Shows a link as pressed, or with null restores the text from before the press. The unpressed
// text waits in m_inactiveAttributedText, which is filled only while a pressed look is shown.
void WQQelAttributedLabel::setActiveLink(const WQQelAttributedLabelLinkPtr& link) {
    m_activeLink = link;
    const TextAttributes pressed =
        link && link->activeAttributes() ? *link->activeAttributes() : m_activeLinkAttributes;
    if (link && !pressed.isEmpty()) {
        // Saved on the first press only. When the press moves straight to another link, styling
        // starts again from this saved text, so the first link loses its pressed look.
        if (!m_inactiveAttributedText) {
            m_inactiveAttributedText = m_attributedText;
        }
        RichAttributedString styled = m_inactiveAttributedText.value_or(RichAttributedString());
        const TextRange range = link->range();
        // Holds when the range ends at or before the end of the text: with length 10, location 7
        // and length 3 pass, while location 8 and length 3 do not. An empty range gets no styling.
        if (range.length > 0 && range.end() - 1 < styled.length()) {
            styled.addAttributes(pressed, range);
        }
        setAttributedText(styled);
        // Shown at once, not at the next turn of the event loop.
        update();
        repaint();
        return;
    }
    // Also reached with a link whose pressed attributes are empty, in which case an earlier
    // pressed look is taken back.
    if (m_inactiveAttributedText) {
        setAttributedText(m_inactiveAttributedText);
        m_inactiveAttributedText.reset();
        update();
    }
}

void WQQelAttributedLabel::setTintAdjustmentMode(UIViewTintAdjustmentMode mode) {
    if (mode == m_tintAdjustmentMode) {
        return;
    }
    m_tintAdjustmentMode = mode;
    tintColorDidChange();
}

// Swaps every link between its normal and its inactive look. Without inactive attributes on the
// label there is nothing to swap to, and the text stays as it is.
void WQQelAttributedLabel::tintColorDidChange() {
    if (m_inactiveLinkAttributes.isEmpty() || !m_attributedText) {
        return;
    }
    const bool dimmed = m_tintAdjustmentMode == UIViewTintAdjustmentMode::Dimmed;
    RichAttributedString styled = *m_attributedText;
    for (const auto& link : m_linkModels) {
        // Dimming takes off the normal set and puts on the inactive one; leaving that mode does
        // the reverse.
        const std::optional<TextAttributes>& remove =
            dimmed ? link->attributes() : link->inactiveAttributes();
        const std::optional<TextAttributes>& add = dimmed ? link->inactiveAttributes() : link->attributes();
        const TextRange range = link->range();
        // A model's range may lie beyond the current text, since models are stored without a check
        // against it. Such a link is skipped.
        if (!range.isFound() || range.end() > styled.length()) {
            continue;
        }
        if (remove) {
            // Removal comes before adding, because a key found only in the old set would not be
            // overwritten by the new one and would stay.
            for (const QString& key : remove->keys()) {
                styled.removeAttribute(key, range);
            }
        }
        if (add) {
            styled.addAttributes(*add, range);
        }
    }
    setAttributedText(styled);
    update();
}

// MARK: - measuring and layout

std::shared_ptr<const RichTextFramesetter> WQQelAttributedLabel::framesetter() const {
    // Built when first needed, so several changes in a row cost one build. Callers share
    // ownership, and one they still hold outlives its replacement.
    if (d->needsFramesetter) {
        std::lock_guard guard(d->lock);
        d->framesetter = std::make_shared<RichTextFramesetter>(renderedAttributedText());
        // Belongs to the previous text, so it goes together with the framesetter it was paired
        // with.
        d->highlightFramesetter.reset();
        d->needsFramesetter = false;
        ++d->framesetterBuilds;
    }
    return d->framesetter;
}

// Takes over text whose framesetter already exists, which spares a build. setText() must come
// first, as it can mark the framesetter as stale; the ready one is put in afterwards and the mark
// cleared.
void WQQelAttributedLabel::setLaidOutText(const LaidOutText& laidOut) {
    // This class's own step: an override would lay the text out again.
    WQQelAttributedLabel::setText(LabelText(laidOut.text));
    {
        std::lock_guard guard(d->lock);
        // Taken from the framesetter, so that the cached rendered text and the layout describe the
        // same string.
        d->renderedAttributedText = laidOut.framesetter->attributedString();
        d->framesetter = laidOut.framesetter;
        d->highlightFramesetter.reset();
        d->needsFramesetter = false;
    }
    // The text carries the links' attributes already: styling it again would lay it out here.
    m_linkModels.append(linksFor(laidOut.links, laidOut.linkAttributes));
    d->accessibilityElements.reset();
    update();
}

// Both go together, since the framesetter is built from the rendered text. The old framesetter
// object stays in place until framesetter() replaces it.
void WQQelAttributedLabel::setNeedsFramesetter() {
    d->renderedAttributedText.reset();
    d->needsFramesetter = true;
}

RichAttributedString WQQelAttributedLabel::renderText(const RichAttributedString& text) const {
    return renderText(text, textColor());
}

// Writes the given colour into the ranges marked as taking theirs from the context. It reads no
// label state, so it can render in a colour other than the label's own.
RichAttributedString WQQelAttributedLabel::renderText(const RichAttributedString& text, const QColor& color) {
    RichAttributedString rendered = text;
    // The ranges are gathered first, because setting attributes changes the very string that is
    // being enumerated.
    QList<TextRange> fromContext;
    rendered.enumerateAttribute(TextAttribute::kForegroundColorFromContext, rendered.fullRange(),
                                [&](const QVariant& value, TextRange range) {
                                    if (value.isValid()) {
                                        fromContext.append(range);
                                    }
                                });
    for (const TextRange& range : fromContext) {
        rendered.setAttributes({{TextAttribute::kForegroundColor, color}}, range);
    }
    return rendered;
}

// The reference points into the cache and ends with the next setNeedsFramesetter(). A label
// without text gives an empty string.
const RichAttributedString& WQQelAttributedLabel::renderedAttributedText() const {
    if (!d->renderedAttributedText) {
        d->renderedAttributedText = renderText(m_attributedText.value_or(RichAttributedString()));
    }
    return *d->renderedAttributedText;
}

// Finds where the last allowed line ends, then asks for the size of the text up to there. With 2
// lines allowed and lines ending at 12, 25 and 31, length becomes 25. A count of 0 skips this and
// measures the whole length.
QSizeF WQQelAttributedLabel::Private::measure(const RichTextFramesetter& framesetter, qsizetype length,
                                              double width, int numberOfLines) {
    QSizeF constraints(width, RichTextFramesetter::kUnboundedHeight);
    if (numberOfLines == 1) {
        constraints = QSizeF(RichTextFramesetter::kUnbounded, RichTextFramesetter::kUnbounded);
    }
    if (numberOfLines >= 1) {
        // One line is measured unwrapped; it still ends at its paragraph's end, as it is drawn.
        const auto frame = framesetter.createFrame({0, length}, QRectF(QPointF(0, 0), constraints));
        const auto& lines = frame->lines();
        // Without this check an empty frame would make the index 0 minus 1, which wraps around in
        // an unsigned type.
        if (!lines.empty()) {
            length =
                std::min(length, lines[std::min(std::size_t(numberOfLines), lines.size()) - 1].range.end());
        }
    }
    const QSizeF size = framesetter.suggestFrameSize({0, length}, constraints);
    // Rounded up, because a width cut from 100.2 to 100 could be too narrow for the line it came
    // from.
    return {std::ceil(size.width()), std::ceil(size.height())};
}

// Only the width of size can limit the text; its height is not read. Without text the result is 0
// by 0, with no insets added.
QSizeF WQQelAttributedLabel::sizeThatFits(QSizeF size) const {
    if (!m_attributedText) {
        return {0, 0};
    }
    qsizetype length = m_attributedText->length();
    std::shared_ptr<const RichTextFramesetter> setter = framesetter();
    if (m_attributedTruncationToken) {
        // The token only lengthens the range asked for; measure text and token together.
        RichAttributedString withToken = renderedAttributedText();
        withToken.append(*m_attributedTruncationToken);
        length = withToken.length();
        const RichTextFramesetter tokenSetter(withToken);
        const QSizeF text = Private::measure(tokenSetter, length, size.width(), m_numberOfLines);
        return {text.width() + m_textInsets.horizontal(), text.height() + m_textInsets.vertical()};
    }
    const QSizeF text = Private::measure(*setter, length, size.width(), m_numberOfLines);
    return {text.width() + m_textInsets.horizontal(), text.height() + m_textInsets.vertical()};
}

// Measures a string with just the attributes it carries. No label state enters, so neither insets
// nor a truncation token are added.
QSizeF WQQelAttributedLabel::sizeThatFitsAttributedString(const RichAttributedString& string,
                                                          QSizeF constraints, int numberOfLines) {
    if (string.isEmpty()) {
        return {0, 0};
    }
    const RichTextFramesetter framesetter(string);
    return Private::measure(framesetter, string.length(), constraints.width(), numberOfLines);
}

// Returns the rectangle the text is laid out in, moved down within the insets according to the
// vertical alignment.
QRectF WQQelAttributedLabel::textRectForBounds(const QRectF& bounds, int numberOfLines) const {
    const QRectF inner = m_textInsets.insetRect(bounds);
    if (!m_attributedText) {
        return inner;
    }
    // A low label still gets room to lay out lines: with a font height of 20, no line limit and 30
    // inside the insets, the height is 40; with 3 lines it is 60.
    const double height =
        std::max(fontLineHeight(m_font) * std::max(kMinimumTextRectLines, numberOfLines), inner.height());
    // The frame the drawing pass asks for (the options change no line), so that pass finds it made.
    const QSizeF suggested =
        framesetter()
            ->createFrame(m_attributedText->fullRange(), QRectF(QPointF(0, 0), QSizeF(inner.width(), height)),
                          frameOptions())
            ->usedSize();
    const double textHeight = std::ceil(suggested.height());
    double offset = 0;
    // Text as tall as the space or taller starts at the top. With 100 available and a text of 41,
    // alignment 0 gives an offset of 29, rounded down from 29.5, and alignment 2 gives 59. Other
    // values keep 0.
    if (textHeight < inner.height()) {
        if (m_verticalAlignment == 0) {
            offset = std::floor((inner.height() - textHeight) * 0.5);
        } else if (m_verticalAlignment == 2) {
            offset = inner.height() - textHeight;
        }
    }
    return {inner.x(), inner.y() + offset, inner.width(), height};
}

// textRectForBounds() and layoutFrame() both take their options from here, so they describe the
// same layout.
RichTextFrameOptions WQQelAttributedLabel::frameOptions() const {
    RichTextFrameOptions options;
    options.numberOfLines = m_numberOfLines;
    options.flush = flushFactor(m_textAlignment);
    options.truncation = m_lineBreakMode;
    options.truncationToken = m_attributedTruncationToken;
    // An empty string leaves the token string of the options at its default.
    if (!m_truncationTokenString.isEmpty()) {
        options.tokenString = m_truncationTokenString;
    }
    options.tokenAttributes = m_truncationTokenStringAttributes.value_or(TextAttributes());
    return options;
}

// Null without text, so callers must check. The frame's coordinates start at 0,0; adding
// layoutFrameOrigin() turns them into the label's own.
std::shared_ptr<const RichTextFrame> WQQelAttributedLabel::layoutFrame() const {
    if (!m_attributedText) {
        return nullptr;
    }
    const QRectF textRect = textRectForBounds(QRectF(rect()), m_numberOfLines);
    return framesetter()->createFrame(m_attributedText->fullRange(), QRectF(QPointF(0, 0), textRect.size()),
                                      frameOptions());
}

QPointF WQQelAttributedLabel::layoutFrameOrigin() const {
    return textRectForBounds(QRectF(rect()), m_numberOfLines).topLeft();
}

QRectF WQQelAttributedLabel::boundingRectForCharacterRange(TextRange range) const {
    const auto frame = layoutFrame();
    if (!frame) {
        return {};
    }
    return frame->boundingRectForRange(range).translated(layoutFrameOrigin());
}

QSize WQQelAttributedLabel::sizeHint() const {
    // Before the label has a width, the text is measured without a width limit. The height passed
    // is 0 because sizeThatFits() does not read it.
    const QSizeF size = sizeThatFits(QSizeF(width() > 0 ? width() : RichTextFramesetter::kUnbounded, 0));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int WQQelAttributedLabel::heightForWidth(int width) const {
    return int(std::ceil(sizeThatFits(QSizeF(width, 0)).height()));
}
