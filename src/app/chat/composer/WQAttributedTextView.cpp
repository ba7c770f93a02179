/*
 * Edits text mixed with inline items such as mentions and emoji, each held in the document as one
 * object replacement character whose format carries the item and its box. attributedText and
 * setAttributedText convert between the document and a RichAttributedString. Typing, input method
 * commits and pastes first ask the change filter, then run inside userEdit, which reports a real
 * change through userDidChangeText. Changes of the content and of the view's size both lead to
 * checkContentHeight, which announces a new height once.
 */
#include "WQAttributedTextView.h"

#include "UIEditMenu.h"
#include "UILongPressGestureRecognizer.h"

#include "RichTextTypes.h"
#include "UIFontCustomFont.h"
#include "WQTextAttachment.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>

namespace {

// Offsets from Qt's user ranges keep these ids apart from Qt's own formats and properties.
constexpr int kItemObjectType = QTextFormat::UserObject + 21;
constexpr int kItemProperty = QTextFormat::UserProperty + 21;
constexpr int kBoxProperty = QTextFormat::UserProperty + 22;
constexpr double kFontSize = 15;

// Draws an inline item of the field as its picture, sized by the box it was made with.
class InlineItemObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        // The layout reserves this size for the item, so it must be known from the format alone,
        // without the picture.
        const auto box = format.property(kBoxProperty).value<TextAttachment>();
        return {box.width, box.ascent + box.descent};
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const auto item = format.property(kItemProperty).value<WQTextAttachment>();
        // An item without a picture draws nothing but still takes up its box.
        if (!item.image.isNull()) {
            painter->drawImage(rect, item.image);
        }
    }
};

// The format is the only place where an item is stored: drawObject paints from it and
// attributedText reads both values back, so neither property may be dropped.
QTextCharFormat itemFormat(const QVariant& box, const QVariant& item) {
    QTextCharFormat format;
    format.setObjectType(kItemObjectType);
    format.setProperty(kBoxProperty, box);
    format.setProperty(kItemProperty, item);
    return format;
}

bool isItemFormat(const QTextCharFormat& format) {
    return format.objectType() == kItemObjectType;
}

} // namespace

WQAttributedTextView::WQAttributedTextView(QWidget* parent) : PlaceholderTextView(parent) {
    setFont(UIFontCustomFont::systemFontOfSize(kFontSize));
    // The handler belongs to this document's layout; without it the layout could neither size nor
    // draw the items. The view owns it as its parent.
    document()->documentLayout()->registerHandler(kItemObjectType, new InlineItemObject(this));
    setFrameShape(QFrame::NoFrame);
    // Editing begins with a touch, never because the window came to the front.
    setFocusPolicy(Qt::ClickFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChanged, this, &WQAttributedTextView::checkContentHeight);
    // A finger, or the left button, held still on the field brings up its edit menu, as the
    // right button does.
    addGestureRecognizer(this, new UILongPressGestureRecognizer([this](UIGestureRecognizer* press) {
                             if (press->state() == UIGestureRecognizer::State::Began) {
                                 showEditMenu(press->locationInView(this).toPoint());
                             }
                         }));
}

// Rebuilds the string block by block, with a line break between blocks, so that an index in it
// equals a position in the document. Blocks "ab" and "c" give "ab\nc", length 4, the same as
// textLength(). Selection positions are used as string indexes on the strength of this.
RichAttributedString WQAttributedTextView::attributedText() const {
    RichAttributedString text;
    const TextAttributes plain{{TextAttribute::kFont, UIFontCustomFont::systemFontOfSize(kFontSize)}};
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block != document()->begin()) {
            text.append(QStringLiteral("\n"), plain);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!isItemFormat(format)) {
                text.append(fragment.text(), plain);
                continue;
            }
            // Each replacement character of the fragment is one item.
            for (qsizetype i = 0; i < fragment.text().size(); ++i) {
                text.append(QString(QChar::ObjectReplacementCharacter),
                            {{TextAttribute::kAttachment, format.property(kBoxProperty)},
                             {WQTextAttachment::kAttributeKey, format.property(kItemProperty)}});
            }
        }
    }
    return text;
}

RichAttributedString WQAttributedTextView::attributedSubstring(qsizetype location, qsizetype length) const {
    const RichAttributedString all = attributedText();
    // Out-of-range requests are cut, not refused: with a text of 10, location 8 and length 5 give
    // the last 2 characters.
    location = std::clamp<qsizetype>(location, 0, all.length());
    length = std::clamp<qsizetype>(length, 0, all.length() - location);
    return all.attributedSubstring({location, length});
}

// Replaces the whole content without asking the change filter or going through userEdit. The
// document's signals are blocked meanwhile, so the height isn't checked after each insertion; the
// explicit check at the end makes up for that.
void WQAttributedTextView::setAttributedText(const RichAttributedString& text) {
    const QSignalBlocker blocker(document());
    document()->clear();
    QTextCursor cursor(document());
    QTextCharFormat plain;
    plain.setFont(UIFontCustomFont::systemFontOfSize(kFontSize));
    const QString& string = text.string();
    qsizetype index = 0;
    while (index < string.size()) {
        TextRange range;
        // The range receives the run over which the attribute keeps its value, so each pass
        // handles one run of plain text or of equal items.
        const QVariant item = text.attribute(WQTextAttachment::kAttributeKey, index, &range);
        const qsizetype end = std::min<qsizetype>(range.end(), string.size());
        if (item.isValid()) {
            const QTextCharFormat format =
                itemFormat(text.attribute(TextAttribute::kAttachment, index), item);
            for (qsizetype i = index; i < end; ++i) {
                cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
            }
        } else {
            cursor.insertText(string.mid(index, end - index), plain);
        }
        // Moves on by at least one character, so an empty range can't stall the loop.
        index = std::max(end, index + 1);
    }
    setCurrentCharFormat(plain);
    setCaretLocation(textLength());
    // Setting a non-empty text also begins editing; setting an empty one only clears the field.
    if (!string.isEmpty()) {
        beginEditing();
    }
    checkContentHeight();
    viewport()->update();
}

qsizetype WQAttributedTextView::textLength() const {
    // Qt counts the closing paragraph separator as a character, so an empty document has a count
    // of 1 and a length of 0.
    return document()->characterCount() - 1;
}

qsizetype WQAttributedTextView::caretLocation() const {
    // With a selection this is its start, whichever way it was dragged.
    return textCursor().selectionStart();
}

void WQAttributedTextView::setCaretLocation(qsizetype location) {
    QTextCursor cursor = textCursor();
    // Moving the cursor this way also drops any selection.
    cursor.setPosition(int(std::clamp<qsizetype>(location, 0, textLength())));
    setTextCursor(cursor);
}

qsizetype WQAttributedTextView::selectionLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

// Adds up the blocks as laid out, wrapped lines included, plus the margins, and rounds up so that
// the last line isn't cut by a fraction.
double WQAttributedTextView::contentHeight() const {
    double height = 2 * document()->documentMargin() + 2 * topEdge();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        height += blockBoundingRect(block).height();
    }
    return std::ceil(height);
}

bool WQAttributedTextView::hasContentBelow() const {
    return verticalScrollBar()->value() < verticalScrollBar()->maximum();
}

void WQAttributedTextView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Checked for the copy shortcut in keyPressEvent; copySelection itself doesn't ask it.
bool WQAttributedTextView::canPerformCopy() const {
    return !m_inputNextResponder;
}

// Turns the selection into plain text another field can take: a mention becomes "@" and its NAME,
// any other item its emojiFileName. "hi " followed by a mention with NAME "Li" gives "hi @Li".
QString WQAttributedTextView::copyTextOfSelection() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        return {};
    }
    const RichAttributedString selected =
        attributedSubstring(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
    QString text;
    for (qsizetype i = 0; i < selected.length();) {
        TextRange range;
        const QVariant value = selected.attribute(WQTextAttachment::kAttributeKey, i, &range);
        const qsizetype end = std::min(range.end(), selected.length());
        if (!value.isValid()) {
            text += selected.string().mid(i, end - i);
        } else {
            const auto item = value.value<WQTextAttachment>();
            // A run can cover several equal items, and each of them is written out.
            for (qsizetype k = i; k < end; ++k) {
                text +=
                    item.type() == WQTextAttachment::Mention
                        ? QStringLiteral("@%1").arg(item.atParamer.value(QStringLiteral("NAME")).toString())
                        : item.emojiFileName;
            }
        }
        i = std::max(end, i + 1);
    }
    return text;
}

void WQAttributedTextView::copySelection() {
    const QString text = copyTextOfSelection();
    // Copying without a selection leaves the clipboard's content alone.
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

bool WQAttributedTextView::allowsChange(qsizetype location, qsizetype length,
                                        const QString& replacement) const {
    // Without a filter every change is allowed. The arguments are the range to be replaced and the
    // new text; an empty text means deletion.
    return !m_changeFilter || m_changeFilter(location, length, replacement);
}

// Runs an edit and emits userDidChangeText only if the document changed. The revision catches what
// the text can't show, such as pasting "a" over "a"; a mere caret move alters neither and stays
// silent.
void WQAttributedTextView::userEdit(const std::function<void()>& edit) {
    const int revision = document()->revision();
    const QString before = toPlainText();
    edit();
    if (document()->revision() != revision || toPlainText() != before) {
        emit userDidChangeText();
    }
}

// The order of the checks matters: the menu, copy, paste and return keys each leave early, and
// what remains goes to the base class inside userEdit.
void WQAttributedTextView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so that it doesn't spoil the exact comparisons below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (m_editMenuBuilder && ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                              (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier))) {
        showEditMenuAtCaret();
        return;
    }
    // Handled here so that items are copied as text. The key is consumed even when copying isn't
    // allowed, so the base class never copies on its own.
    if (event->matches(QKeySequence::Copy)) {
        if (canPerformCopy()) {
            copySelection();
        }
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Not wrapped in userEdit, which would report the same paste twice.
        PlaceholderTextView::keyPressEvent(event); // reaches insertFromMimeData, which reports
        return;
    }
    const QTextCursor cursor = textCursor();
    const qsizetype start = cursor.selectionStart();
    const qsizetype length = cursor.selectionEnd() - start;
    // Neither form inserts anything here: with Shift the break is left to whoever handles
    // lineFeedRequested, and without it the filter is told of "\n" and its answer is ignored.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (event->modifiers() & Qt::ShiftModifier) {
            emit lineFeedRequested();
            return;
        }
        (void)allowsChange(start, length, QStringLiteral("\n")); // the send key never types a break
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        // Works out the range for the filter: a caret at 5 gives location 4, length 1; a selection
        // from 2 to 6 gives 2 and 4; a caret at 0 gives an empty range at 0.
        const qsizetype from = length > 0 ? start : std::max<qsizetype>(0, start - 1);
        if (!allowsChange(from, length > 0 ? length : start - from, QString())) {
            return;
        }
        userEdit([&] { PlaceholderTextView::keyPressEvent(event); });
        return;
    }
    const QString typed = event->text();
    // Only printable input is put to the filter; arrow keys, for example, go straight on.
    if (!typed.isEmpty() && typed.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
        if (!allowsChange(start, length, typed)) {
            return;
        }
    }
    userEdit([&] { PlaceholderTextView::keyPressEvent(event); });
}

UIEditMenu* WQAttributedTextView::editMenu() const {
    return m_editMenu;
}

// The menu object is made on first use and kept, but its actions are rebuilt each time, so they
// match the state at that moment. Without a builder no menu is shown.
void WQAttributedTextView::showEditMenu(const QPoint& at, bool fromKeyboard) {
    if (!m_editMenuBuilder) {
        return;
    }
    if (!m_editMenu) {
        m_editMenu = new UIEditMenu(this);
    }
    m_editMenu->removeAllActions();
    m_editMenuBuilder(m_editMenu);
    m_editMenu->showAt(at, fromKeyboard);
}

void WQAttributedTextView::showEditMenuAtCaret() {
    // cursorRect() is in viewport coordinates, while showEditMenu takes a point of the whole view.
    showEditMenu(viewport()->mapTo(this, cursorRect().center()), true);
}

void WQAttributedTextView::contextMenuEvent(QContextMenuEvent* event) {
    // Without a builder the base class's own menu remains in use.
    if (!m_editMenuBuilder) {
        PlaceholderTextView::contextMenuEvent(event);
        return;
    }
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key, which some platforms also turn into this event after its press opened
        // the menu.
        if (!m_editMenu || !m_editMenu->isVisible()) {
            showEditMenuAtCaret();
        }
        return;
    }
    showEditMenu(event->pos());
}

void WQAttributedTextView::inputMethodEvent(QInputMethodEvent* event) {
    const QTextCursor cursor = textCursor();
    // Text still being composed has an empty commit string and isn't filtered; the filter is asked
    // once the input method commits, for example "你".
    if (!event->commitString().isEmpty() &&
        !allowsChange(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(),
                      event->commitString())) {
        return;
    }
    userEdit([&] { PlaceholderTextView::inputMethodEvent(event); });
}

void WQAttributedTextView::focusInEvent(QFocusEvent* event) {
    // A refusal gives the focus back before the base class sees the event, and didBeginEditing
    // isn't emitted.
    if (m_shouldBegin && !m_shouldBegin(event->reason())) {
        clearFocus();
        return;
    }
    PlaceholderTextView::focusInEvent(event);
    emit didBeginEditing();
}

void WQAttributedTextView::mousePressEvent(QMouseEvent* event) {
    if (hasFocus()) {
        emit pressedWhileFocused();
    }
    PlaceholderTextView::mousePressEvent(event);
}

void WQAttributedTextView::focusOutEvent(QFocusEvent* event) {
    PlaceholderTextView::focusOutEvent(event);
    emit didEndEditing();
}

void WQAttributedTextView::resizeEvent(QResizeEvent* event) {
    PlaceholderTextView::resizeEvent(event);
    // A new width can wrap the lines differently and so change the height without any change of
    // content.
    checkContentHeight();
}

bool WQAttributedTextView::canInsertFromMimeData(const QMimeData* source) const {
    // Accepts whatever carries text; a picture alone is refused.
    return source->hasText();
}

void WQAttributedTextView::insertFromMimeData(const QMimeData* source) {
    // Pasted text is always plain: chips come only from the chip builder.
    const QString text = source->text();
    const QTextCursor cursor = textCursor();
    if (text.isEmpty() ||
        !allowsChange(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), text)) {
        return;
    }
    userEdit([&] { insertPlainText(text); });
}

// Qt uses this for cut and drag, so they deliver the same text as copySelection. The caller takes
// ownership of the data.
QMimeData* WQAttributedTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(copyTextOfSelection());
    return data;
}

void WQAttributedTextView::checkContentHeight() {
    const double height = contentHeight();
    if (height == m_lastContentHeight) {
        return;
    }
    // A negative last height means nothing was measured yet, so the first report has equal values,
    // say 40 and 40; growth to 58 then reports 58 and 40.
    const double old = m_lastContentHeight < 0 ? height : m_lastContentHeight;
    // Stored before the signal: a handler that resizes the view comes back here through
    // resizeEvent, and the comparison above ends the recursion once the height is settled.
    m_lastContentHeight = height;
    emit contentHeightChanged(height, old);
}

#include "WQAttributedTextView.moc"
