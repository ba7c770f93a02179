#pragma once

#include "KzEmojiDisplayText.h"
#include "KzEmojiLabelDelegate.h"
#include "KzEmojiLinkDetector.h"

#include "WQQelAttributedLabel.h"

#include <QColor>
#include <QHash>

#include <memory>

// The label that shows chat text: face codes ("[name]" listed in the face list) become inline
// boxes of 1.15 line heights that play the face's animation, and web addresses, e-mail
// addresses, phone numbers and, when asked, @-mentions and #topics# become links whose taps
// reach kzEmojiLabelDidSelectLink() with their kind.
//
// The faces are painted by the label itself at the end of each drawing pass (no view per face),
// from one shared decoder per face; while faces are shown the label repaints when the next of
// them changes frame. Whoever creates the label sets isKzELabel (without it no face is painted
// and link taps are not typed). Main thread only.
class KzEmojiLabel : public WQQelAttributedLabel {
    Q_OBJECT
public:
    // The attribute that names a face on its replacement character.
    static inline const QString kImageNameAttribute = QStringLiteral("CustomGlyphAttributeImageName");
    static constexpr double kEmojiBoxFactor = 1.15;
    static inline const QColor kDefaultLinkColor{0x00, 0x79, 0xFE};

    explicit KzEmojiLabel(QWidget* parent = nullptr);
    ~KzEmojiLabel() override;

    using WQQelAttributedLabel::setText;
    // Shows the text with faces and links; keeps it (codes still in it) as emojiText().
    void setText(const LabelText& text) override;
    // A text message's segment content (".^|" segments): shown as its display text.
    void setMessageContent(const QString& content);
    // Shows a plain text that was laid out away from the window's thread for this label (see
    // WQChatTextMeasure::layOut) as setText() shows it, without laying it out here.
    void setLaidOutText(const QString& text, const LaidOutText& laidOut);
    // Keeps a plain text (emojiText(), copy) and shows nothing of it until setLaidOutText()
    // brings its layout: a text too long to lay out on the window's thread.
    void setTextLaidOutLater(const QString& text);
    // The attributes setText() gives the links it finds.
    [[nodiscard]] TextAttributes linkAttributesForText() const;
    [[nodiscard]] const LabelText& emojiText() const { return m_emojiText; }

    // The face code -> image name dictionary of the face list.
    [[nodiscard]] static const QHash<QString, QString>& emojiDictionary();
    // The text with every known code replaced by a face box sized for the current font.
    [[nodiscard]] RichAttributedString
    mutableAttributeStringWithEmojiText(const RichAttributedString& text) const;
    // The size within a width (less the insets), of any height.
    [[nodiscard]] QSizeF preferredSizeWithMaxWidth(double width) const;
    // The rich text label's size, one point taller when there is text.
    [[nodiscard]] QSizeF sizeThatFits(QSizeF size) const override;
    // The side of a face box for the current font.
    [[nodiscard]] double emojiBoxSide() const;

    // What a face's replacement character carries: a box of the side that names the face.
    [[nodiscard]] static TextAttributes faceAttributes(const QString& name, double side);
    // The display text with its faces as boxes of the side.
    [[nodiscard]] static RichAttributedString facedDisplay(const KzEmojiDisplayText& display, double side);
    // What setText() of a plain string comes to, worked out from plain values on any thread: the
    // faced display text, the label's text attributes over all of it, the link attributes over
    // each link it found.
    [[nodiscard]] static RichAttributedString styledDisplay(const KzEmojiDisplayText& display,
                                                            double faceSide,
                                                            const TextAttributes& textAttributes,
                                                            const TextAttributes& linkAttributes);

    // Settings that change what is shown set the text again.
    void setFont(const QFont& font);
    void setLineBreakMode(LineBreakMode mode);
    [[nodiscard]] bool disableEmoji() const { return m_disableEmoji; }
    void setDisableEmoji(bool disable);
    [[nodiscard]] bool disableThreeCommon() const { return m_disableThreeCommon; }
    void setDisableThreeCommon(bool disable);
    [[nodiscard]] bool isNeedAtAndPoundSign() const { return m_isNeedAtAndPoundSign; }
    void setIsNeedAtAndPoundSign(bool need);
    [[nodiscard]] const QString& customEmojiRegex() const { return m_customEmojiRegex; }
    void setCustomEmojiRegex(const QString& pattern);
    [[nodiscard]] const QString& customEmojiPlistName() const { return m_customEmojiPlistName; }
    void setCustomEmojiPlistName(const QString& name);

    // These act at the next setText().
    [[nodiscard]] QColor linkColor() const { return m_linkColor; }
    void setLinkColor(const QColor& color) { m_linkColor = color; }
    [[nodiscard]] bool useCutomLinkAttriConfig() const { return m_useCutomLinkAttriConfig; }
    void setUseCutomLinkAttriConfig(bool use) { m_useCutomLinkAttriConfig = use; }

    // Top of a face whose computed top would be above the label.
    [[nodiscard]] int origin_y() const { return m_originY; }
    void setOrigin_y(int y) { m_originY = y; }

    void setDelegate(KzEmojiLabelDelegate* delegate) { WQQelAttributedLabel::setDelegate(delegate); }
    [[nodiscard]] KzEmojiLabelDelegate* delegate() const;

    // Puts the text as typed (face codes, not pictures) on the clipboard.
    void copy() override;

    // Where the last drawing pass painted faces (label coordinates), in text order.
    struct PaintedFace {
        QString name;
        QRectF rect;
    };
    [[nodiscard]] const QList<PaintedFace>& paintedFaces() const { return m_paintedFaces; }

protected:
    void commonInit() override;
    void drawOtherForEndWithFrame(const RichTextFrame& frame, const QRectF& rect, QPainter* painter) override;
    bool didSelectLinkWithTextCheckingResult(const std::optional<TextCheckingResult>& result) override;

private:
    [[nodiscard]] KzEmojiDisplayOptions displayOptions() const;
    [[nodiscard]] RichAttributedString attributedDisplay(const KzEmojiDisplayText& display,
                                                         const RichAttributedString* source) const;
    void showDisplay(const KzEmojiDisplayText& display, const RichAttributedString* source);
    void resetText();
    void scheduleNextFrame(double seconds);

    LabelText m_emojiText;
    bool m_disableEmoji = false;
    bool m_disableThreeCommon = false;
    bool m_isNeedAtAndPoundSign = false;
    bool m_useCutomLinkAttriConfig = false;
    bool m_ignoreSetText = false;
    QString m_customEmojiRegex;
    QString m_customEmojiPlistName;
    std::shared_ptr<const QRegularExpression> m_customEmojiRegularExpression;
    std::shared_ptr<const QHash<QString, QString>> m_customEmojiDictionary;
    QColor m_linkColor;
    int m_originY = 0;
    QList<PaintedFace> m_paintedFaces;
    quint64 m_frameTask = 0;
};
