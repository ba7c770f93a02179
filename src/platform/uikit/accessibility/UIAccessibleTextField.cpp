#include "UIAccessibleTextField.h"

#include "UIAccessibleList.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace {
constexpr QChar kSecretDot(0x2022);
} // namespace

UIAccessibleTextField::UIAccessibleTextField(QLineEdit* field)
    : QAccessibleWidget(field, QAccessible::EditableText) {}

QLineEdit* UIAccessibleTextField::field() const {
    return static_cast<QLineEdit*>(widget());
}

void* UIAccessibleTextField::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

QString UIAccessibleTextField::shownText() const {
    switch (field()->echoMode()) {
    case QLineEdit::Normal:
        return field()->text();
    case QLineEdit::NoEcho:
        return {};
    default:
        return QString(field()->text().size(), kSecretDot);
    }
}

QAccessible::State UIAccessibleTextField::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.passwordEdit = field()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    state.offscreen = state.offscreen || UIAccessibleList::isScrolledOut(field());
    return state;
}

QString UIAccessibleTextField::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        return shownText();
    }
    QString value = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && value.isEmpty()) {
        value = field()->placeholderText();
    }
    return value;
}

void UIAccessibleTextField::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && field()->hasSelectedText()) {
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }
}

int UIAccessibleTextField::selectionCount() const {
    return field()->hasSelectedText() ? 1 : 0;
}

void UIAccessibleTextField::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void UIAccessibleTextField::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        field()->deselect();
    }
}

void UIAccessibleTextField::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        field()->setSelection(startOffset, endOffset - startOffset);
    }
}

int UIAccessibleTextField::cursorPosition() const {
    return field()->cursorPosition();
}

void UIAccessibleTextField::setCursorPosition(int position) {
    field()->setCursorPosition(position);
}

QString UIAccessibleTextField::text(int startOffset, int endOffset) const {
    if (startOffset > endOffset) {
        return {};
    }
    return shownText().mid(startOffset, endOffset - startOffset);
}

int UIAccessibleTextField::characterCount() const {
    return int(field()->text().size());
}

QRect UIAccessibleTextField::characterRect(int offset) const {
    const QString text = shownText();
    if (offset < 0 || offset >= text.size()) {
        return {};
    }
    // Measured from the caret, which the field places with its own scrolling and margins.
    const QFontMetrics metrics(field()->font());
    const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int cursor = field()->cursorPosition();
    const int x = caret.center().x() + metrics.horizontalAdvance(text.left(offset)) -
                  metrics.horizontalAdvance(text.left(cursor));
    const QRect local(x, caret.top(), metrics.horizontalAdvance(text.at(offset)), caret.height());
    return QRect(field()->mapToGlobal(local.topLeft()), local.size());
}

int UIAccessibleTextField::offsetAtPoint(const QPoint& point) const {
    const QPoint local = field()->mapFromGlobal(point);
    if (!field()->rect().contains(local)) {
        return -1;
    }
    return field()->cursorPositionAt(local);
}

void UIAccessibleTextField::scrollToSubstring(int startIndex, int) {
    field()->setCursorPosition(startIndex);
}

QString UIAccessibleTextField::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void UIAccessibleTextField::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void UIAccessibleTextField::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void UIAccessibleTextField::replaceText(int startOffset, int endOffset, const QString& text) {
    QLineEdit* edit = field();
    if (edit->isReadOnly() || startOffset < 0 || endOffset < startOffset) {
        return;
    }
    if (startOffset == endOffset) {
        if (!text.isEmpty()) {
            edit->setCursorPosition(startOffset);
            edit->insert(text);
        }
        return;
    }
    edit->setSelection(startOffset, endOffset - startOffset);
    if (text.isEmpty()) {
        edit->del();
    } else {
        edit->insert(text);
    }
}
