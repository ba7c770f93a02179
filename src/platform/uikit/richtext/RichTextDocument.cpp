#include "RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>

namespace {

constexpr int kAttachmentObjectType = QTextFormat::UserObject + 17;
constexpr int kAttachmentProperty = QTextFormat::UserProperty + 17;

// The document's layout does no layout of its own (frames do that); it only gives inline boxes
// their exact size and draws an attachment's picture when it has one.
class InlineBoxLayout : public QAbstractTextDocumentLayout {
public:
    explicit InlineBoxLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {}

    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }
    void documentChanged(int, int, int) override {}

protected:
    void resizeInlineObject(QTextInlineObject item, int, const QTextFormat& format) override {
        const auto box = format.property(kAttachmentProperty).value<TextAttachment>();
        item.setWidth(box.width);
        item.setAscent(box.ascent);
        item.setDescent(box.descent);
    }
    void positionInlineObject(QTextInlineObject, int, const QTextFormat&) override {}
    void drawInlineObject(QPainter* painter, const QRectF& rect, QTextInlineObject, int,
                          const QTextFormat& format) override {
        const auto box = format.property(kAttachmentProperty).value<TextAttachment>();
        if (box.content.canConvert<QImage>() && !box.content.value<QImage>().isNull()) {
            painter->drawImage(rect, box.content.value<QImage>());
        } else if (box.content.canConvert<QPixmap>() && !box.content.value<QPixmap>().isNull()) {
            painter->drawPixmap(rect, box.content.value<QPixmap>(), QRectF());
        }
    }
};

QTextCharFormat charFormat(const TextAttributes& attributes) {
    QTextCharFormat format;
    if (const auto font = attributes.value(TextAttribute::kFont); font.isValid()) {
        format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesAll);
    }
    if (const auto color = attributes.value(TextAttribute::kForegroundColor); color.isValid()) {
        format.setForeground(color.value<QColor>());
    }
    if (const double kern = attributes.value(TextAttribute::kKern).toDouble(); kern != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(kern);
    }
    if (attributes.value(TextAttribute::kUnderlineStyle).toInt() != 0) {
        format.setFontUnderline(true);
        if (const auto color = attributes.value(TextAttribute::kUnderlineColor); color.isValid()) {
            format.setUnderlineColor(color.value<QColor>());
        }
    }
    if (const int superscript = attributes.value(TextAttribute::kSuperscript).toInt(); superscript > 0) {
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    } else if (superscript < 0) {
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }
    return format;
}

} // namespace

RichTextDocument::RichTextDocument(RichAttributedString text)
    : m_text(std::move(text)), m_document(std::make_unique<QTextDocument>()) {
    m_document->setDocumentLayout(new InlineBoxLayout(m_document.get()));
    m_document->setUndoRedoEnabled(false);
    m_document->setDocumentMargin(0);
    QTextCursor cursor(m_document.get());
    // One edit: outside an edit block the cursor finds its place in the block's layout after each
    // insertion, which itemizes the whole block again (quadratic in faces and runs).
    cursor.beginEditBlock();
    const QString& string = m_text.string();
    for (const RichAttributedString::Run& run : m_text.runs()) {
        QTextCharFormat format = charFormat(run.attributes);
        const QVariant attachment = run.attributes.value(TextAttribute::kAttachment);
        qsizetype start = run.range.location;
        const qsizetype end = run.range.end();
        // Attachment characters become inline objects one by one; the rest goes in as text, where
        // the cursor turns each newline into a block boundary of the same length.
        while (start < end) {
            qsizetype next = start;
            if (attachment.isValid() && string.at(start) == kObjectReplacementCharacter) {
                // Each character of an object format is an object of its own to the layout, so
                // a row of them goes in at once (a format is looked up once per insertion).
                while (next < end && string.at(next) == kObjectReplacementCharacter) {
                    ++next;
                }
                QTextCharFormat object = format;
                object.setObjectType(kAttachmentObjectType);
                object.setProperty(kAttachmentProperty, attachment);
                cursor.insertText(string.mid(start, next - start), object);
                start = next;
                continue;
            }
            while (next < end && !(attachment.isValid() && string.at(next) == kObjectReplacementCharacter)) {
                ++next;
            }
            cursor.insertText(string.mid(start, next - start), format);
            start = next;
        }
    }
    cursor.endEditBlock();
}

RichTextDocument::~RichTextDocument() = default;

ParagraphStyle RichTextDocument::paragraphStyleAt(qsizetype index) const {
    return m_text.attribute(TextAttribute::kParagraphStyle, index).value<ParagraphStyle>();
}

void RichTextDocument::moveToThread(QThread* thread) {
    m_document->moveToThread(thread);
}

QFont RichTextDocument::fontAt(qsizetype index) const {
    const QVariant font = m_text.attribute(TextAttribute::kFont, index);
    return font.isValid() ? font.value<QFont>() : m_document->defaultFont();
}
