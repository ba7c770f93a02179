#include "WQQelAttributedLabel.h"

#include "Dispatch.h"
#include "GestureCancel.h"
#include "ShadowBlur.h"
#include "UIAccessibility.h"
#include "UIHitTest.h"
#include "UILongPressGestureRecognizer.h"
#include "UIView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

constexpr double kPiOverE = 1.1557273497909217; // widening of a word-wrapped text's width when fitting fonts
constexpr int kMinimumTextRectLines = 2;
constexpr double kSearchRadii[] = {2.5, 5, 7.5, 12.5, 15};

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

QFont systemFontOfSize(int size) {
    QFont font;
    font.setPixelSize(std::max(1, size));
    return font;
}

} // namespace

struct WQQelAttributedLabel::Private {
    std::recursive_mutex lock; // guards the framesetter while it is rebuilt
    bool needsFramesetter = true;
    std::shared_ptr<RichTextFramesetter> framesetter;
    std::shared_ptr<RichTextFramesetter> highlightFramesetter;
    std::optional<RichAttributedString> renderedAttributedText;
    std::optional<QList<QelAccessibilityElement>> accessibilityElements;
    std::mutex detectorLock; // guards dataDetector, read by the detection pass
    std::shared_ptr<const TextDataDetector> dataDetector;
    std::optional<RichAttributedString> fittedText; // the scaled text the framesetter was built from
    int framesetterBuilds = 0;
};

int WQQelAttributedLabel::framesetterBuildCount() const {
    return d->framesetterBuilds;
}

WQQelAttributedLabel::WQQelAttributedLabel(QWidget* parent)
    : QWidget(parent), d(std::make_unique<Private>()) {
    m_font = systemFontOfSize(17);
    installPaintedAccessibleFactory();
    commonInit();
}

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
    m_linkAttributes = {{TextAttribute::kUnderlineStyle, 1},
                        {TextAttribute::kForegroundColor, QColor(0x0000FF)}};
    m_activeLinkAttributes = {{TextAttribute::kUnderlineStyle, 0},
                              {TextAttribute::kForegroundColor, QColor(0xFF0000)}};
    m_inactiveLinkAttributes = {{TextAttribute::kUnderlineStyle, 0},
                                {TextAttribute::kForegroundColor, QColor(0x808080)}};
    m_extendsLinkTouchArea = false;
    if (!m_longPress) {
        m_longPress = new UILongPressGestureRecognizer(
            [this](UIGestureRecognizer* recognizer) { longPressGestureDidFire(recognizer); });
        m_longPress->setDelegate(this);
        addGestureRecognizer(this, m_longPress);
    }
    updateLongPressAvailability();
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
    if (std::holds_alternative<QString>(text)) {
        setText(text, ConfigureBlock());
        return;
    }
    std::optional<RichAttributedString> attributed;
    if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        attributed = *rich;
    }
    setAttributedText(attributed);
    setActiveLink(nullptr);
    m_linkModels.clear();
    d->accessibilityElements.reset();
    updateLongPressAvailability();

    if (attributed && m_attributedText && m_enabledTextCheckingTypes != 0) {
        std::shared_ptr<const TextDataDetector> detector;
        {
            std::lock_guard guard(d->detectorLock);
            detector = d->dataDetector;
        }
        const QPointer<WQQelAttributedLabel> weakSelf(this);
        const QString string = attributed->string();
        dispatch::globalAsync([weakSelf, detector, string] {
            if (!detector) {
                return;
            }
            const QList<TextCheckingResult> results = detector->matches(string);
            if (results.isEmpty()) {
                return;
            }
            dispatch::mainAsync([weakSelf, results, string] {
                if (weakSelf && weakSelf->m_attributedText &&
                    weakSelf->m_attributedText->string() == string) {
                    weakSelf->addLinksWithTextCheckingResults(results, weakSelf->m_linkAttributes);
                }
            });
        });
    }

    if (m_attributedText) {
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

void WQQelAttributedLabel::setText(const LabelText& text, const ConfigureBlock& configure) {
    const TextAttributes attributes = labelTextAttributes();
    RichAttributedString styled;
    if (const auto* plain = std::get_if<QString>(&text)) {
        styled = RichAttributedString(*plain, attributes);
    } else if (const auto* rich = std::get_if<RichAttributedString>(&text)) {
        styled = *rich;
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
    paragraph.minimumLineHeight = m_minimumLineHeight > 0 ? m_minimumLineHeight : derived;
    paragraph.maximumLineHeight = m_maximumLineHeight > 0 ? m_maximumLineHeight : derived;
    paragraph.lineHeightMultiple = m_lineHeightMultiple;
    paragraph.firstLineHeadIndent = m_firstLineIndent;
    paragraph.lineBreakMode = m_numberOfLines == 1 ? m_lineBreakMode : LineBreakMode::WordWrapping;
    return {
        {TextAttribute::kFont, m_mFontSize >= 1 ? systemFontOfSize(m_mFontSize) : m_font},
        {TextAttribute::kForegroundColor, textColor()},
        {TextAttribute::kKern, m_kern},
        {TextAttribute::kParagraphStyle, QVariant::fromValue(paragraph)},
    };
}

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
    if (previous != color) {
        setNeedsFramesetter();
        update();
    }
}

void WQQelAttributedLabel::setTextAlignment(TextAlignment alignment) {
    m_textAlignment = alignment;
    update();
}

void WQQelAttributedLabel::setNumberOfLines(int lines) {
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
    m_enabledTextCheckingTypes = types;
    std::lock_guard guard(d->detectorLock);
    d->dataDetector = types ? std::make_shared<TextDataDetector>(types) : nullptr;
}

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

void WQQelAttributedLabel::setActiveLink(const WQQelAttributedLabelLinkPtr& link) {
    m_activeLink = link;
    const TextAttributes pressed =
        link && link->activeAttributes() ? *link->activeAttributes() : m_activeLinkAttributes;
    if (link && !pressed.isEmpty()) {
        if (!m_inactiveAttributedText) {
            m_inactiveAttributedText = m_attributedText;
        }
        RichAttributedString styled = m_inactiveAttributedText.value_or(RichAttributedString());
        const TextRange range = link->range();
        if (range.length > 0 && range.end() - 1 < styled.length()) {
            styled.addAttributes(pressed, range);
        }
        setAttributedText(styled);
        // Shown at once, not at the next turn of the event loop.
        update();
        repaint();
        return;
    }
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

void WQQelAttributedLabel::tintColorDidChange() {
    if (m_inactiveLinkAttributes.isEmpty() || !m_attributedText) {
        return;
    }
    const bool dimmed = m_tintAdjustmentMode == UIViewTintAdjustmentMode::Dimmed;
    RichAttributedString styled = *m_attributedText;
    for (const auto& link : m_linkModels) {
        const std::optional<TextAttributes>& remove =
            dimmed ? link->attributes() : link->inactiveAttributes();
        const std::optional<TextAttributes>& add = dimmed ? link->inactiveAttributes() : link->attributes();
        const TextRange range = link->range();
        if (!range.isFound() || range.end() > styled.length()) {
            continue;
        }
        if (remove) {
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
    if (d->needsFramesetter) {
        std::lock_guard guard(d->lock);
        d->framesetter = std::make_shared<RichTextFramesetter>(renderedAttributedText());
        d->highlightFramesetter.reset();
        d->needsFramesetter = false;
        ++d->framesetterBuilds;
    }
    return d->framesetter;
}

void WQQelAttributedLabel::setLaidOutText(const LaidOutText& laidOut) {
    // This class's own step: an override would lay the text out again.
    WQQelAttributedLabel::setText(LabelText(laidOut.text));
    {
        std::lock_guard guard(d->lock);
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

void WQQelAttributedLabel::setNeedsFramesetter() {
    d->renderedAttributedText.reset();
    d->needsFramesetter = true;
}

RichAttributedString WQQelAttributedLabel::renderText(const RichAttributedString& text) const {
    return renderText(text, textColor());
}

RichAttributedString WQQelAttributedLabel::renderText(const RichAttributedString& text, const QColor& color) {
    RichAttributedString rendered = text;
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

const RichAttributedString& WQQelAttributedLabel::renderedAttributedText() const {
    if (!d->renderedAttributedText) {
        d->renderedAttributedText = renderText(m_attributedText.value_or(RichAttributedString()));
    }
    return *d->renderedAttributedText;
}

namespace {

// The measuring rule: the characters that numberOfLines lets through, measured within width.
QSizeF measure(const RichTextFramesetter& framesetter, qsizetype length, double width, int numberOfLines) {
    QSizeF constraints(width, RichTextFramesetter::kUnboundedHeight);
    if (numberOfLines == 1) {
        constraints = QSizeF(RichTextFramesetter::kUnbounded, RichTextFramesetter::kUnbounded);
    }
    if (numberOfLines >= 1) {
        // One line is measured unwrapped; it still ends at its paragraph's end, as it is drawn.
        const auto frame = framesetter.createFrame({0, length}, QRectF(QPointF(0, 0), constraints));
        const auto& lines = frame->lines();
        if (!lines.empty()) {
            length =
                std::min(length, lines[std::min(std::size_t(numberOfLines), lines.size()) - 1].range.end());
        }
    }
    const QSizeF size = framesetter.suggestFrameSize({0, length}, constraints);
    return {std::ceil(size.width()), std::ceil(size.height())};
}

} // namespace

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
        const QSizeF text = measure(tokenSetter, length, size.width(), m_numberOfLines);
        return {text.width() + m_textInsets.horizontal(), text.height() + m_textInsets.vertical()};
    }
    const QSizeF text = measure(*setter, length, size.width(), m_numberOfLines);
    return {text.width() + m_textInsets.horizontal(), text.height() + m_textInsets.vertical()};
}

QSizeF WQQelAttributedLabel::sizeThatFitsAttributedString(const RichAttributedString& string,
                                                          QSizeF constraints, int numberOfLines) {
    if (string.isEmpty()) {
        return {0, 0};
    }
    const RichTextFramesetter framesetter(string);
    return measure(framesetter, string.length(), constraints.width(), numberOfLines);
}

QRectF WQQelAttributedLabel::textRectForBounds(const QRectF& bounds, int numberOfLines) const {
    const QRectF inner = m_textInsets.insetRect(bounds);
    if (!m_attributedText) {
        return inner;
    }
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
    if (textHeight < inner.height()) {
        if (m_verticalAlignment == 0) {
            offset = std::floor((inner.height() - textHeight) * 0.5);
        } else if (m_verticalAlignment == 2) {
            offset = inner.height() - textHeight;
        }
    }
    return {inner.x(), inner.y() + offset, inner.width(), height};
}

RichTextFrameOptions WQQelAttributedLabel::frameOptions() const {
    RichTextFrameOptions options;
    options.numberOfLines = m_numberOfLines;
    options.flush = flushFactor(m_textAlignment);
    options.truncation = m_lineBreakMode;
    options.truncationToken = m_attributedTruncationToken;
    if (!m_truncationTokenString.isEmpty()) {
        options.tokenString = m_truncationTokenString;
    }
    options.tokenAttributes = m_truncationTokenStringAttributes.value_or(TextAttributes());
    return options;
}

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
    const QSizeF size = sizeThatFits(QSizeF(width() > 0 ? width() : RichTextFramesetter::kUnbounded, 0));
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

int WQQelAttributedLabel::heightForWidth(int width) const {
    return int(std::ceil(sizeThatFits(QSizeF(width, 0)).height()));
}

// MARK: - drawing

void WQQelAttributedLabel::drawOtherForEndWithFrame(const RichTextFrame&, const QRectF&, QPainter*) {}

void WQQelAttributedLabel::paintEvent(QPaintEvent* event) {
    if (!m_attributedText) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);

    std::optional<RichAttributedString> unscaled;
    if (m_adjustsFontSizeToFitWidth && m_numberOfLines > 0) {
        unscaled = fitFontsToWidth();
    }

    const QRectF textRect = textRectForBounds(QRectF(rect()), m_numberOfLines);
    const RichTextFrameOptions options = frameOptions();
    const QRectF frameRect(QPointF(0, 0), textRect.size());
    std::shared_ptr<const RichTextFrame> frame;
    if (m_highlightedTextColor.isValid() && m_highlighted) {
        if (!d->highlightFramesetter) {
            RichAttributedString highlighted = renderedAttributedText();
            highlighted.addAttribute(TextAttribute::kForegroundColor, m_highlightedTextColor,
                                     highlighted.fullRange());
            (void)framesetter(); // a stale normal framesetter would drop the highlighted one later
            d->highlightFramesetter = std::make_shared<RichTextFramesetter>(highlighted);
        }
        frame = d->highlightFramesetter->createFrame(m_attributedText->fullRange(), frameRect, options);
    } else {
        frame = framesetter()->createFrame(m_attributedText->fullRange(), frameRect, options);
    }

    RichTextDrawOptions drawOptions;
    drawOptions.backgroundEdgeInset = m_linkBackgroundEdgeInset;
    drawOptions.strikeThickness = QFontMetricsF(m_font).lineWidth();
    drawOptions.exposed = QRectF(event->rect());
    m_exposedRect = event->rect();
    drawShadow(painter, *frame, textRect.topLeft(), drawOptions);
    frame->draw(&painter, textRect.topLeft(), drawOptions);
    if (m_isKzELabel) {
        drawOtherForEndWithFrame(*frame, textRect, &painter);
    }
    if (unscaled) {
        // Put the caller's text back without marking the framesetter stale: the scaled layout
        // stays in use until the text changes.
        m_attributedText = std::move(unscaled);
    }
    addTruncationTokenLink(*frame);
}

std::optional<RichAttributedString> WQQelAttributedLabel::fitFontsToWidth() {
    // Measured on the caller's text, not on a framesetter that may still hold the scaled one.
    const RichTextFramesetter unscaledSetter(renderText(*m_attributedText));
    const qsizetype length = m_attributedText->length();
    double textWidth =
        m_numberOfLines > 1
            ? measure(unscaledSetter, length, RichTextFramesetter::kUnbounded, m_numberOfLines).width()
            : measure(unscaledSetter, length, 0, m_numberOfLines).width();
    textWidth += m_textInsets.horizontal();
    const double availableWidth = width() * m_numberOfLines;
    if (m_numberOfLines > 1 && m_lineBreakMode == LineBreakMode::WordWrapping) {
        textWidth *= kPiOverE;
    }
    if (!(textWidth > availableWidth && textWidth > 0)) {
        return std::nullopt;
    }
    const double scale = std::max(availableWidth / textWidth, m_minimumScaleFactor);
    RichAttributedString scaled = *m_attributedText;
    QList<std::pair<QFont, TextRange>> fonts;
    scaled.enumerateAttribute(TextAttribute::kFont, scaled.fullRange(),
                              [&](const QVariant& value, TextRange range) {
                                  if (value.isValid()) {
                                      fonts.append({value.value<QFont>(), range});
                                  }
                              });
    for (auto [font, range] : fonts) {
        const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
        font.setPixelSize(std::max(1, int(std::floor(size * scale))));
        scaled.addAttribute(TextAttribute::kFont, font, range);
    }
    std::optional<RichAttributedString> unscaled = m_attributedText;
    if (d->fittedText != scaled) {
        m_attributedText = scaled;
        setNeedsFramesetter();
        d->fittedText = scaled;
    } else {
        m_attributedText = scaled;
    }
    return unscaled;
}

void WQQelAttributedLabel::drawShadow(QPainter& painter, const RichTextFrame& frame, QPointF topLeft,
                                      const RichTextDrawOptions& options) const {
    QColor color;
    QSizeF offset;
    double radius = 0;
    if (m_shadowColor.isValid() && !m_highlighted) {
        color = m_shadowColor;
        offset = m_shadowOffset;
        radius = m_shadowRadius;
    } else if (m_highlightedShadowColor.isValid()) {
        color = m_highlightedShadowColor;
        offset = m_highlightedShadowOffset;
        radius = m_highlightedShadowRadius;
    } else {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        frame.draw(&layerPainter, topLeft, options);
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(QRectF(QPointF(0, 0), QSizeF(size())), color);
    }
    ShadowBlur::blur(layer, radius * ratio);
    painter.drawImage(QPointF(offset.width(), offset.height()), layer);
}

void WQQelAttributedLabel::addTruncationTokenLink(const RichTextFrame& frame) {
    const auto& truncation = frame.truncation();
    if (!truncation) {
        return;
    }
    const QVariant url = truncation->text.attribute(TextAttribute::kLink, truncation->tokenRange.location);
    if (!url.isValid() || truncation->tokenRange.length == 0) {
        return;
    }
    const TextRange range{truncation->replacedRange.end() - truncation->tokenRange.length,
                          truncation->tokenRange.length};
    // Once per text: the link restyles the text and asks for another pass, which finds it here.
    for (const auto& link : m_linkModels) {
        if (link->range() == range && link->result() &&
            link->result()->resultType == TextCheckingType::Link) {
            return;
        }
    }
    addLinkToURL(url, range);
}

// MARK: - hit testing

qsizetype WQQelAttributedLabel::characterIndexAtPoint(QPointF point) const {
    if (!QRectF(rect()).contains(point) || !m_attributedText) {
        return TextRange::kNotFound;
    }
    const QRectF textRect = textRectForBounds(QRectF(rect()), m_numberOfLines);
    if (!textRect.contains(point)) {
        return TextRange::kNotFound;
    }
    const auto frame = layoutFrame();
    if (!frame || frame->drawnLineCount() == 0) {
        return TextRange::kNotFound;
    }
    const QPointF inFrame = point - textRect.topLeft();
    const auto& lines = frame->lines();
    for (int i = 0; i < frame->drawnLineCount(); ++i) {
        const RichTextLine& line = lines[std::size_t(i)];
        const QPointF origin = line.drawOrigin();
        const double top = std::floor(origin.y() - line.ascent);
        const double bottom = std::ceil(origin.y() + line.descent);
        if (inFrame.y() < top) {
            return TextRange::kNotFound;
        }
        if (inFrame.y() <= bottom && inFrame.x() >= origin.x() && inFrame.x() <= origin.x() + line.width) {
            return frame->stringIndexForPosition(i,
                                                 QPointF(inFrame.x() - origin.x(), inFrame.y() - origin.y()));
        }
    }
    return TextRange::kNotFound;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtCharacterIndex(qsizetype index) const {
    if (!m_attributedText || index < 0 || index >= m_attributedText->length()) {
        return nullptr;
    }
    for (auto it = m_linkModels.crbegin(); it != m_linkModels.crend(); ++it) {
        if ((*it)->range().isFound() && (*it)->range().contains(index)) {
            return *it;
        }
    }
    return nullptr;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtPoint(QPointF point) const {
    const QRectF reach = QRectF(rect()).adjusted(-kLinkMargin, -kLinkMargin, kLinkMargin, kLinkMargin);
    if (m_linkModels.isEmpty() || !reach.contains(point)) {
        return nullptr;
    }
    if (auto link = linkAtCharacterIndex(characterIndexAtPoint(point))) {
        return link;
    }
    if (m_extendsLinkTouchArea) {
        for (const double radius : kSearchRadii) {
            if (auto link = linkAtRadius(radius, point)) {
                return link;
            }
        }
    }
    return nullptr;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabel::linkAtRadius(double radius, QPointF point) const {
    const double k = std::sqrt(2 * radius * radius);
    const QPointF probes[] = {{0, -radius}, {0, radius}, {-radius, 0}, {radius, 0},
                              {-k, -k},     {-k, k},     {k, k},       {k, -k}};
    for (const QPointF& probe : probes) {
        if (auto link = linkAtCharacterIndex(characterIndexAtPoint(point + probe)); link && link->result()) {
            return link;
        }
    }
    return nullptr;
}

bool WQQelAttributedLabel::containslinkAtPoint(QPointF point) const {
    return linkAtPoint(point) != nullptr;
}

bool WQQelAttributedLabel::takesTouchAtPoint(QPointF point) const {
    return m_userInteractionEnabled && isVisible() && UIView::alpha(this) >= kMinimumHitAlpha &&
           containslinkAtPoint(point);
}

// MARK: - touches

bool WQQelAttributedLabel::touchesBegan(QPointF point) {
    setActiveLink(linkAtPoint(point));
    return m_activeLink != nullptr;
}

bool WQQelAttributedLabel::touchesMoved(QPointF point) {
    if (!m_activeLink) {
        return false;
    }
    if (linkAtPoint(point) != m_activeLink) {
        setActiveLink(nullptr);
    }
    return true;
}

bool WQQelAttributedLabel::touchesCancelled() {
    if (!m_activeLink) {
        return false;
    }
    setActiveLink(nullptr);
    return true;
}

bool WQQelAttributedLabel::touchesEnded(QPointF) {
    if (!m_activeLink) {
        return false;
    }
    const WQQelAttributedLabelLinkPtr link = m_activeLink;
    if (link->linkTapBlock()) {
        link->linkTapBlock()(this, link);
        setActiveLink(nullptr);
        return true;
    }
    const std::optional<TextCheckingResult> result = link->result();
    setActiveLink(nullptr);
    bool served = false;
    if (result && m_delegate) {
        switch (result->resultType) {
        case TextCheckingType::Link:
            served = m_delegate->attributedLabelDidSelectLinkWithURL(this, result->url);
            break;
        case TextCheckingType::Address:
            served = m_delegate->attributedLabelDidSelectLinkWithAddress(this, result->components);
            break;
        case TextCheckingType::PhoneNumber:
            served = m_delegate->attributedLabelDidSelectLinkWithPhoneNumber(this, result->phoneNumber);
            break;
        case TextCheckingType::TransitInformation:
            served = m_delegate->attributedLabelDidSelectLinkWithTransitInformation(this, result->components);
            break;
        case TextCheckingType::Date:
            if (result->timeZone) {
                served = m_delegate->attributedLabelDidSelectLinkWithDate(
                    this, result->date, *result->timeZone, result->duration);
            }
            if (!served) {
                served = m_delegate->attributedLabelDidSelectLinkWithDate(this, result->date);
            }
            break;
        default:
            break;
        }
    }
    if (served) {
        return true;
    }
    if (m_isKzELabel && didSelectLinkWithTextCheckingResult(result)) {
        return true;
    }
    if (m_delegate) {
        m_delegate->attributedLabelDidSelectLinkWithTextCheckingResult(this, result);
    }
    return true;
}

bool WQQelAttributedLabel::didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>&) {
    return false;
}

void WQQelAttributedLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_userInteractionEnabled && touchesBegan(event->position())) {
        event->accept();
        return;
    }
    event->ignore();
}

void WQQelAttributedLabel::mouseMoveEvent(QMouseEvent* event) {
    if (touchesMoved(event->position())) {
        event->accept();
        return;
    }
    event->ignore();
}

void WQQelAttributedLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A recogniser that took the touch ends it with a synthetic release: that is a cancel.
    const bool handled = isCancellingTouchInView() ? touchesCancelled() : touchesEnded(event->position());
    if (handled) {
        event->accept();
        return;
    }
    event->ignore();
}

bool WQQelAttributedLabel::event(QEvent* event) {
    if (event->type() == QEvent::TouchCancel) {
        touchesCancelled();
    }
    return QWidget::event(event);
}

// MARK: - long press

bool WQQelAttributedLabel::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer*,
                                                               const QPointF& windowPoint) {
    if (m_isNotLongPG) {
        return false;
    }
    return containslinkAtPoint(mapFrom(window(), windowPoint.toPoint()));
}

void WQQelAttributedLabel::longPressGestureDidFire(UIGestureRecognizer* recognizer) {
    if (recognizer->state() != UIGestureRecognizer::State::Began) {
        return;
    }
    const QPointF point = recognizer->locationInView(this);
    const WQQelAttributedLabelLinkPtr link = linkAtPoint(point);
    if (!link) {
        return;
    }
    if (link->linkLongPressBlock()) {
        link->linkLongPressBlock()(this, link);
        return;
    }
    const auto& result = link->result();
    if (!result || !m_delegate) {
        return;
    }
    bool served = false;
    switch (result->resultType) {
    case TextCheckingType::Link:
        served = m_delegate->attributedLabelDidLongPressLinkWithURL(this, result->url, point);
        break;
    case TextCheckingType::Address:
        served = m_delegate->attributedLabelDidLongPressLinkWithAddress(this, result->components, point);
        break;
    case TextCheckingType::PhoneNumber:
        served = m_delegate->attributedLabelDidLongPressLinkWithPhoneNumber(this, result->phoneNumber, point);
        break;
    case TextCheckingType::TransitInformation:
        served = m_delegate->attributedLabelDidLongPressLinkWithTransitInformation(this, result->components,
                                                                                   point);
        break;
    case TextCheckingType::Date:
        if (result->timeZone) {
            served = m_delegate->attributedLabelDidLongPressLinkWithDate(
                this, result->date, *result->timeZone, result->duration, point);
        }
        if (!served) {
            served = m_delegate->attributedLabelDidLongPressLinkWithDate(this, result->date, point);
        }
        break;
    default:
        break;
    }
    if (!served) {
        m_delegate->attributedLabelDidLongPressLinkWithTextCheckingResult(this, *result, point);
    }
}

// MARK: - copy

void WQQelAttributedLabel::copy() {
    QApplication::clipboard()->setText(text());
}

// MARK: - accessibility

QList<QelAccessibilityElement> WQQelAttributedLabel::accessibilityElements() const {
    std::lock_guard guard(d->lock);
    if (d->accessibilityElements) {
        return *d->accessibilityElements;
    }
    QList<QelAccessibilityElement> elements;
    const QString source = text();
    for (const auto& link : m_linkModels) {
        const TextRange range = link->range();
        if (!range.isFound()) {
            continue;
        }
        const QString name = source.mid(range.location, range.length);
        if (name.isEmpty()) {
            continue;
        }
        const QString value = link->accessibilityValue();
        QelAccessibilityElement element;
        element.superview = const_cast<WQQelAttributedLabel*>(this);
        element.boundingRect = boundingRectForCharacterRange(range);
        element.accessibilityLabel = name;
        element.accessibilityValue = value != name ? value : QString();
        element.isLink = true;
        element.range = range;
        elements.append(element);
    }
    QelAccessibilityElement whole;
    whole.superview = const_cast<WQQelAttributedLabel*>(this);
    whole.boundingRect = QRectF(rect());
    whole.accessibilityLabel = accessibleName().isEmpty() ? text() : accessibleName();
    elements.append(whole);
    d->accessibilityElements = elements;
    return elements;
}

void WQQelAttributedLabel::setAccessibilityElements(
    const std::optional<QList<QelAccessibilityElement>>& elements) {
    std::lock_guard guard(d->lock);
    d->accessibilityElements = elements;
}

int WQQelAttributedLabel::accessibleItemCount() const {
    return int(accessibilityElements().size());
}

PaintedAccessibleSource::Item WQQelAttributedLabel::accessibleItem(int index) const {
    const QList<QelAccessibilityElement> elements = accessibilityElements();
    if (index < 0 || index >= elements.size()) {
        return {};
    }
    const QelAccessibilityElement& element = elements.at(index);
    Item item;
    item.name = element.accessibilityLabel;
    item.role = element.isLink ? QAccessible::Link : QAccessible::StaticText;
    item.rect = element.boundingRect.toAlignedRect();
    return item;
}

QString WQQelAttributedLabel::accessibleItemValue(int index) const {
    return accessibilityElements().value(index).accessibilityValue;
}

bool WQQelAttributedLabel::isAccessibleItemPressable(int index) const {
    return accessibilityElements().value(index).isLink;
}

void WQQelAttributedLabel::accessiblePressItem(int index) {
    const QList<QelAccessibilityElement> elements = accessibilityElements();
    if (index < 0 || index >= elements.size() || !elements.at(index).isLink) {
        return;
    }
    // Exactly what a tap on the link does: press it, then release it on the spot.
    const TextRange range = elements.at(index).range;
    const WQQelAttributedLabelLinkPtr link = linkAtCharacterIndex(range.location);
    if (!link) {
        return;
    }
    setActiveLink(link);
    touchesEnded({});
}

// MARK: - archiving

QVariantMap WQQelAttributedLabel::encode() const {
    QVariantList links;
    for (const auto& link : m_linkModels) {
        links.append(link->encode());
    }
    const auto insetsString = [](UIEdgeInsets insets) {
        return QStringLiteral("{%1, %2, %3, %4}")
            .arg(insets.top)
            .arg(insets.left)
            .arg(insets.bottom)
            .arg(insets.right);
    };
    QVariantMap archive{
        {"enabledTextCheckingTypes", QVariant::fromValue(quint64(m_enabledTextCheckingTypes))},
        {"linkModels", links},
        {"linkAttributes", m_linkAttributes},
        {"activeLinkAttributes", m_activeLinkAttributes},
        {"inactiveLinkAttributes", m_inactiveLinkAttributes},
        {"shadowRadius", m_shadowRadius},
        {"highlightedShadowRadius", m_highlightedShadowRadius},
        {"highlightedShadowOffset", m_highlightedShadowOffset},
        {"highlightedShadowColor", m_highlightedShadowColor},
        {"kern", m_kern},
        {"firstLineIndent", m_firstLineIndent},
        {"lineSpacing", m_lineSpacing},
        {"lineHeightMultiple", m_lineHeightMultiple},
        {"textInsets", QVariant::fromValue(m_textInsets)},
        {"verticalAlignment", m_verticalAlignment},
        {"truncationTokenString", m_truncationTokenString},
        {"linkBackgroundEdgeInset", insetsString(m_linkBackgroundEdgeInset)},
        {"text", text()},
    };
    if (m_attributedText) {
        archive["attributedText"] = QVariant::fromValue(*m_attributedText);
    }
    return archive;
}

void WQQelAttributedLabel::decode(const QVariantMap& archive) {
    commonInit();
    // Numbers come back at single precision, as they were first archived.
    const auto number = [&](const char* key) { return double(archive.value(key).toFloat()); };
    if (archive.contains("enabledTextCheckingTypes")) {
        setEnabledTextCheckingTypes(archive.value("enabledTextCheckingTypes").toULongLong());
    }
    if (archive.contains("linkAttributes")) {
        m_linkAttributes = archive.value("linkAttributes").toMap();
    }
    if (archive.contains("activeLinkAttributes")) {
        m_activeLinkAttributes = archive.value("activeLinkAttributes").toMap();
    }
    if (archive.contains("inactiveLinkAttributes")) {
        m_inactiveLinkAttributes = archive.value("inactiveLinkAttributes").toMap();
    }
    if (archive.contains("linkModels")) {
        for (const QVariant& link : archive.value("linkModels").toList()) {
            m_linkModels.append(WQQelAttributedLabelLink::decode(link.toMap()));
        }
    }
    for (const auto& [key, field] :
         {std::pair{"shadowRadius", &m_shadowRadius},
          std::pair{"highlightedShadowRadius", &m_highlightedShadowRadius}, std::pair{"kern", &m_kern},
          std::pair{"firstLineIndent", &m_firstLineIndent}, std::pair{"lineSpacing", &m_lineSpacing},
          std::pair{"minimumLineHeight", &m_minimumLineHeight},
          std::pair{"maximumLineHeight", &m_maximumLineHeight},
          std::pair{"lineHeightMultiple", &m_lineHeightMultiple}}) {
        if (archive.contains(key)) {
            *field = number(key);
        }
    }
    if (archive.contains("highlightedShadowOffset")) {
        m_highlightedShadowOffset = archive.value("highlightedShadowOffset").toSizeF();
    }
    if (archive.contains("highlightedShadowColor")) {
        m_highlightedShadowColor = archive.value("highlightedShadowColor").value<QColor>();
    }
    if (archive.contains("textInsets")) {
        m_textInsets = archive.value("textInsets").value<UIEdgeInsets>();
    }
    if (archive.contains("verticalAlignment")) {
        m_verticalAlignment = archive.value("verticalAlignment").toInt();
    }
    if (archive.contains("truncationTokenString")) {
        m_truncationTokenString = archive.value("truncationTokenString").toString();
    }
    if (archive.contains("linkBackgroundEdgeInset")) {
        QString insets = archive.value("linkBackgroundEdgeInset").toString();
        insets.remove('{').remove('}');
        const QStringList parts = insets.split(',');
        if (parts.size() == 4) {
            m_linkBackgroundEdgeInset = {parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble(),
                                         parts[3].toDouble()};
        }
    }
    if (archive.contains("attributedText")) {
        setAttributedText(archive.value("attributedText").value<RichAttributedString>());
    } else if (archive.contains("text")) {
        setText(archive.value("text").toString());
    }
}
