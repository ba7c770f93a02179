#pragma once

#include "PaintedAccessible.h"
#include "PaintedAccessibleItemDetails.h"
#include "RichAttributedString.h"
#include "RichTextFrame.h"
#include "TextCheckingResult.h"
#include "UIGestureRecognizerDelegate.h"
#include "WQQelAttributedLabelDelegate.h"
#include "WQQelAttributedLabelLink.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

class UILongPressGestureRecognizer;
class UIGestureRecognizer;

// Plain or attributed text, as setText() takes it.
using LabelText = std::variant<std::monostate, QString, RichAttributedString>;

// Standard edit actions a responder may be asked about.
enum class UIResponderAction { Copy, Cut, Paste, Select, SelectAll, Delete };

// How the view's tint is shown: dimmed while a modal view is in front of it.
enum class UIViewTintAdjustmentMode { Automatic = 0, Normal = 1, Dimmed = 2 };

// One element the label offers the screen reader: a link, or the whole label.
struct QelAccessibilityElement {
    QPointer<QWidget> superview;
    QRectF boundingRect; // in the label's coordinates
    QString accessibilityLabel;
    QString accessibilityValue;
    bool isLink = false;
    TextRange range{TextRange::kNotFound, 0};
};

// The label that shows a message's text: it keeps an attributed text of its own, lays it out in
// one frame (measuring, drawing, hit testing, the end-of-drawing hook and accessibility all read
// that frame), turns ranges into links with normal, pressed and dimmed styles, and reports taps and
// long presses on links to the link's handlers, the delegate or a subclass.
class WQQelAttributedLabel : public QWidget,
                             public UIGestureRecognizerDelegate,
                             public PaintedAccessibleSource,
                             public PaintedAccessibleItemDetails {
    Q_OBJECT
public:
    static constexpr double kLinkMargin = 15; // points around the bounds where links are still found
    static constexpr double kMinimumHitAlpha = 0.01;

    explicit WQQelAttributedLabel(QWidget* parent = nullptr);
    ~WQQelAttributedLabel() override;

    // --- text ---
    // The entry for all text: a plain string is styled with the label's attributes first, then
    // comes back here as attributed text. An override keeps the overloads below visible with
    // `using WQQelAttributedLabel::setText;`.
    virtual void setText(const LabelText& text);
    void setText(const QString& text) { setText(LabelText(text)); }
    void setText(const RichAttributedString& text) { setText(LabelText(text)); }
    using ConfigureBlock = std::function<RichAttributedString(RichAttributedString styled)>;
    void setText(const LabelText& text, const ConfigureBlock& configure);
    // The plain string of attributedText.
    [[nodiscard]] QString text() const { return m_plainText; }
    [[nodiscard]] const std::optional<RichAttributedString>& attributedText() const {
        return m_attributedText;
    }
    void setAttributedText(const std::optional<RichAttributedString>& text);
    // The attributes setText() gives a plain string.
    [[nodiscard]] TextAttributes labelTextAttributes() const;

    // A text laid out away from the window's thread: the attributed text setText() would have
    // made (its links' attributes on it), a framesetter of it as drawn (rendered with this label's
    // text colour, handed over to this thread) and its links.
    struct LaidOutText {
        RichAttributedString text;
        std::shared_ptr<RichTextFramesetter> framesetter;
        QList<TextCheckingResult> links;
        TextAttributes linkAttributes;
    };
    // Shows it as setText() and addLinksWithTextCheckingResults() would, without laying it out
    // again here: a frame of the framesetter's width is drawn from its lines.
    void setLaidOutText(const LaidOutText& laidOut);
    // The text as a label of that text colour draws it.
    [[nodiscard]] static RichAttributedString renderText(const RichAttributedString& text,
                                                         const QColor& color);

    // --- base label ---
    [[nodiscard]] QFont font() const { return m_font; }
    void setFont(const QFont& font);
    [[nodiscard]] QColor textColor() const { return m_textColor.isValid() ? m_textColor : QColor(Qt::black); }
    void setTextColor(const QColor& color);
    [[nodiscard]] TextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(TextAlignment alignment);
    [[nodiscard]] int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    [[nodiscard]] LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    [[nodiscard]] QColor highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(const QColor& color);
    [[nodiscard]] QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color);
    [[nodiscard]] QSizeF shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(QSizeF offset);
    [[nodiscard]] bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    [[nodiscard]] double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor);
    [[nodiscard]] bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled);

    // --- rich text settings (they act on the next setText) ---
    [[nodiscard]] double kern() const { return m_kern; }
    void setKern(double kern) { m_kern = kern; }
    [[nodiscard]] double firstLineIndent() const { return m_firstLineIndent; }
    void setFirstLineIndent(double indent) { m_firstLineIndent = indent; }
    [[nodiscard]] double lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(double spacing) { m_lineSpacing = spacing; }
    [[nodiscard]] double leading() const { return m_lineSpacing; }
    void setLeading(double leading) { m_lineSpacing = leading; }
    [[nodiscard]] double minimumLineHeight() const { return m_minimumLineHeight; }
    void setMinimumLineHeight(double height) { m_minimumLineHeight = height; }
    [[nodiscard]] double maximumLineHeight() const { return m_maximumLineHeight; }
    void setMaximumLineHeight(double height) { m_maximumLineHeight = height; }
    [[nodiscard]] double lineHeightMultiple() const { return m_lineHeightMultiple; }
    void setLineHeightMultiple(double multiple) { m_lineHeightMultiple = multiple; }
    [[nodiscard]] int mFontSize() const { return m_mFontSize; }
    void setMFontSize(int size) { m_mFontSize = size; }

    // --- placement ---
    [[nodiscard]] UIEdgeInsets textInsets() const { return m_textInsets; }
    void setTextInsets(UIEdgeInsets insets);
    // 0 centre, 1 top, 2 bottom.
    [[nodiscard]] int verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(int alignment);
    [[nodiscard]] UIEdgeInsets linkBackgroundEdgeInset() const { return m_linkBackgroundEdgeInset; }
    void setLinkBackgroundEdgeInset(UIEdgeInsets inset);

    // --- truncation ---
    [[nodiscard]] QString truncationTokenString() const { return m_truncationTokenString; }
    void setTruncationTokenString(const QString& token);
    [[nodiscard]] const std::optional<TextAttributes>& truncationTokenStringAttributes() const {
        return m_truncationTokenStringAttributes;
    }
    void setTruncationTokenStringAttributes(const std::optional<TextAttributes>& attributes);
    [[nodiscard]] const std::optional<RichAttributedString>& attributedTruncationToken() const {
        return m_attributedTruncationToken;
    }
    void setAttributedTruncationToken(const std::optional<RichAttributedString>& token);

    // --- shadows ---
    [[nodiscard]] double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius);
    [[nodiscard]] double highlightedShadowRadius() const { return m_highlightedShadowRadius; }
    void setHighlightedShadowRadius(double radius);
    [[nodiscard]] QSizeF highlightedShadowOffset() const { return m_highlightedShadowOffset; }
    void setHighlightedShadowOffset(QSizeF offset);
    [[nodiscard]] QColor highlightedShadowColor() const { return m_highlightedShadowColor; }
    void setHighlightedShadowColor(const QColor& color);

    // --- links ---
    void setDelegate(WQQelAttributedLabelDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] WQQelAttributedLabelDelegate* delegate() const { return m_delegate; }
    [[nodiscard]] TextCheckingTypes enabledTextCheckingTypes() const { return m_enabledTextCheckingTypes; }
    void setEnabledTextCheckingTypes(TextCheckingTypes types);
    [[nodiscard]] TextCheckingTypes dataDetectorTypes() const { return m_enabledTextCheckingTypes; }
    void setDataDetectorTypes(TextCheckingTypes types) { setEnabledTextCheckingTypes(types); }
    // The result of every link, in link order.
    [[nodiscard]] QList<TextCheckingResult> links() const;
    [[nodiscard]] const QList<WQQelAttributedLabelLinkPtr>& linkModels() const { return m_linkModels; }
    [[nodiscard]] const TextAttributes& linkAttributes() const { return m_linkAttributes; }
    void setLinkAttributes(const TextAttributes& attributes) { m_linkAttributes = attributes; }
    [[nodiscard]] const TextAttributes& activeLinkAttributes() const { return m_activeLinkAttributes; }
    void setActiveLinkAttributes(const TextAttributes& attributes) { m_activeLinkAttributes = attributes; }
    [[nodiscard]] const TextAttributes& inactiveLinkAttributes() const { return m_inactiveLinkAttributes; }
    void setInactiveLinkAttributes(const TextAttributes& attributes) {
        m_inactiveLinkAttributes = attributes;
    }
    [[nodiscard]] bool extendsLinkTouchArea() const { return m_extendsLinkTouchArea; }
    void setExtendsLinkTouchArea(bool extends) { m_extendsLinkTouchArea = extends; }

    WQQelAttributedLabelLinkPtr addLinkToURL(const QVariant& url, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkToAddress(const QVariantMap& components, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkToPhoneNumber(const QString& phoneNumber, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkToDate(const QDateTime& date, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkToDate(const QDateTime& date, const QTimeZone& timeZone,
                                              double duration, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkToTransitInformation(const QVariantMap& components, TextRange range);
    WQQelAttributedLabelLinkPtr addLinkWithTextCheckingResult(const TextCheckingResult& result);
    WQQelAttributedLabelLinkPtr
    addLinkWithTextCheckingResult(const TextCheckingResult& result,
                                  const std::optional<TextAttributes>& attributes);
    QList<WQQelAttributedLabelLinkPtr>
    addLinksWithTextCheckingResults(const QList<TextCheckingResult>& results,
                                    const std::optional<TextAttributes>& attributes);
    void addLink(const WQQelAttributedLabelLinkPtr& link);
    void addLinks(const QList<WQQelAttributedLabelLinkPtr>& links);

    [[nodiscard]] const WQQelAttributedLabelLinkPtr& activeLink() const { return m_activeLink; }
    void setActiveLink(const WQQelAttributedLabelLinkPtr& link);
    [[nodiscard]] UIViewTintAdjustmentMode tintAdjustmentMode() const { return m_tintAdjustmentMode; }
    // A change calls tintColorDidChange().
    void setTintAdjustmentMode(UIViewTintAdjustmentMode mode);
    virtual void tintColorDidChange();

    // --- hit testing (points in the label's coordinates) ---
    [[nodiscard]] qsizetype characterIndexAtPoint(QPointF point) const;
    [[nodiscard]] WQQelAttributedLabelLinkPtr linkAtCharacterIndex(qsizetype index) const;
    [[nodiscard]] WQQelAttributedLabelLinkPtr linkAtPoint(QPointF point) const;
    [[nodiscard]] WQQelAttributedLabelLinkPtr linkAtRadius(double radius, QPointF point) const;
    [[nodiscard]] bool containslinkAtPoint(QPointF point) const;
    // Whether a touch at the point belongs to the label (a link under it, the label usable).
    [[nodiscard]] bool takesTouchAtPoint(QPointF point) const;

    // --- long press ---
    [[nodiscard]] UILongPressGestureRecognizer* longPressGestureRecognizer() const { return m_longPress; }
    [[nodiscard]] bool isNotLongPG() const { return m_isNotLongPG; }
    void setIsNotLongPG(bool ignores);
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer,
                                             const QPointF& windowPoint) override;

    // --- the emoji label's extension points ---
    [[nodiscard]] bool isKzELabel() const { return m_isKzELabel; }
    void setIsKzELabel(bool extended) { m_isKzELabel = extended; }

    // --- copy ---
    [[nodiscard]] bool canBecomeFirstResponder() const { return true; }
    [[nodiscard]] bool canPerformAction(UIResponderAction action) const {
        return action == UIResponderAction::Copy;
    }
    virtual void copy();

    // --- measuring and layout ---
    // The text's size within the proposed width plus the insets (only the width is used).
    [[nodiscard]] virtual QSizeF sizeThatFits(QSizeF size) const;
    [[nodiscard]] static QSizeF sizeThatFitsAttributedString(const RichAttributedString& string,
                                                             QSizeF constraints, int numberOfLines);
    [[nodiscard]] QRectF textRectForBounds(const QRectF& bounds, int numberOfLines) const;
    // The frame as the next drawing pass lays it out for the current bounds (the text as drawn).
    [[nodiscard]] std::shared_ptr<const RichTextFrame> layoutFrame() const;
    // Where the frame's top left sits in the label.
    [[nodiscard]] QPointF layoutFrameOrigin() const;
    [[nodiscard]] std::shared_ptr<const RichTextFramesetter> framesetter() const;
    void setNeedsFramesetter();
    // The text as drawn: the text colour where the text asks for the context's colour.
    [[nodiscard]] const RichAttributedString& renderedAttributedText() const;
    [[nodiscard]] QRectF boundingRectForCharacterRange(TextRange range) const;
    // How many times the framesetter was rebuilt (a change of text or colour rebuilds it once).
    [[nodiscard]] int framesetterBuildCount() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

    // --- accessibility ---
    [[nodiscard]] QList<QelAccessibilityElement> accessibilityElements() const;
    void setAccessibilityElements(const std::optional<QList<QelAccessibilityElement>>& elements);
    [[nodiscard]] QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    [[nodiscard]] QString accessibleText() const override { return text(); }
    [[nodiscard]] int accessibleItemCount() const override;
    [[nodiscard]] Item accessibleItem(int index) const override;
    [[nodiscard]] QString accessibleItemValue(int index) const override;
    [[nodiscard]] bool isAccessibleItemPressable(int index) const override;
    void accessiblePressItem(int index) override;

    // --- archiving (the keys are the property names) ---
    [[nodiscard]] QVariantMap encode() const;
    void decode(const QVariantMap& archive);

protected:
    // Sets the defaults. The constructor runs this class's step only (a base constructor cannot
    // reach an override): a subclass calls its own from its constructor, and an override calls
    // this one first (decode() goes through the override).
    virtual void commonInit();
    // Called after each drawing pass only when isKzELabel is set; the frame and the text
    // rectangle (label coordinates of the frame's top left: rect.topLeft()) are those just drawn.
    virtual void drawOtherForEndWithFrame(const RichTextFrame& frame, const QRectF& rect, QPainter* painter);
    // The part of the label the drawing pass under way shows (label coordinates).
    [[nodiscard]] QRect exposedRect() const { return m_exposedRect; }
    // Asked on a tap only when isKzELabel is set; true means the subclass handled it.
    virtual bool didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>& result);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

    // Touch phases (label coordinates); false: the touch goes on to the views behind.
    bool touchesBegan(QPointF point);
    bool touchesMoved(QPointF point);
    bool touchesEnded(QPointF point);
    bool touchesCancelled();
    void longPressGestureDidFire(UIGestureRecognizer* recognizer);

private:
    [[nodiscard]] RichTextFrameOptions frameOptions() const;
    [[nodiscard]] RichAttributedString renderText(const RichAttributedString& text) const;
    [[nodiscard]] QList<WQQelAttributedLabelLinkPtr>
    linksFor(const QList<TextCheckingResult>& results, const std::optional<TextAttributes>& attributes) const;
    // Scales every font of the text for this pass; returns the caller's text to put back after it.
    std::optional<RichAttributedString> fitFontsToWidth();
    void drawShadow(QPainter& painter, const RichTextFrame& frame, QPointF topLeft,
                    const RichTextDrawOptions& options) const;
    void addTruncationTokenLink(const RichTextFrame& frame);
    void updateLongPressAvailability();

    struct Private;
    std::unique_ptr<Private> d;

    std::optional<RichAttributedString> m_attributedText;
    QString m_plainText;
    QFont m_font;
    QColor m_textColor;
    TextAlignment m_textAlignment = TextAlignment::Natural;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncatingTail;
    bool m_highlighted = false;
    QColor m_highlightedTextColor;
    QColor m_shadowColor;
    QSizeF m_shadowOffset{0, -1};
    bool m_adjustsFontSizeToFitWidth = false;
    double m_minimumScaleFactor = 0;
    bool m_userInteractionEnabled = true;

    double m_kern = 0;
    double m_firstLineIndent = 0;
    double m_lineSpacing = 0;
    double m_minimumLineHeight = 0;
    double m_maximumLineHeight = 0;
    double m_lineHeightMultiple = 1.0;
    int m_mFontSize = 0;
    UIEdgeInsets m_textInsets;
    int m_verticalAlignment = 0;
    UIEdgeInsets m_linkBackgroundEdgeInset{0, -1, 0, -1};
    QString m_truncationTokenString;
    std::optional<TextAttributes> m_truncationTokenStringAttributes;
    std::optional<RichAttributedString> m_attributedTruncationToken;
    double m_shadowRadius = 0;
    double m_highlightedShadowRadius = 0;
    QSizeF m_highlightedShadowOffset;
    QColor m_highlightedShadowColor;

    WQQelAttributedLabelDelegate* m_delegate = nullptr;
    TextCheckingTypes m_enabledTextCheckingTypes = 0;
    QList<WQQelAttributedLabelLinkPtr> m_linkModels;
    TextAttributes m_linkAttributes;
    TextAttributes m_activeLinkAttributes;
    TextAttributes m_inactiveLinkAttributes;
    bool m_extendsLinkTouchArea = false;
    WQQelAttributedLabelLinkPtr m_activeLink;
    std::optional<RichAttributedString> m_inactiveAttributedText;
    UIViewTintAdjustmentMode m_tintAdjustmentMode = UIViewTintAdjustmentMode::Automatic;
    UILongPressGestureRecognizer* m_longPress = nullptr;
    bool m_isNotLongPG = false;
    bool m_isKzELabel = false;
    QRect m_exposedRect;
};
