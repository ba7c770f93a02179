#include "RFTextView.h"

#include "SoftKeyboard.h"
#include "UIFontCustomFont.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include <cmath>

namespace {
constexpr double kOneLineHeight = 33;
constexpr int kPhoneCharactersPerLine = 33;
} // namespace

RFTextView::RFTextView(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(false);
    SoftKeyboard::setReturnKeyType(this, UIReturnKeyType::Send);
    setFrameShape(QFrame::NoFrame);
    setFont(UIFontCustomFont::systemFontOfSize(14));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    applyInsets();
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (fittingHeight() != m_lastHeight) {
            m_lastHeight = fittingHeight();
            emit contentSizeChanged();
        }
    });
    connect(this, &QTextEdit::textChanged, this, [this] {
        viewport()->update();
        if (m_delegate) {
            m_delegate->textViewDidChange(this);
        }
    });
}

void RFTextView::applyInsets() {
    // The document margin centres one line in 33 points.
    const double line = QFontMetricsF(font()).lineSpacing();
    document()->setDocumentMargin(std::max(0.0, (kOneLineHeight - line) / 2.0));
    m_lastHeight = fittingHeight();
}

void RFTextView::setPlaceHolder(const QString& placeHolder) {
    if (placeHolder != m_placeHolder) {
        m_placeHolder = placeHolder;
        setAccessibleName(placeHolder);
        viewport()->update();
    }
}

void RFTextView::setPlaceHolderTextColor(const QColor& color) {
    if (color != m_placeHolderTextColor) {
        m_placeHolderTextColor = color;
        viewport()->update();
    }
}

void RFTextView::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

double RFTextView::fittingHeight() const {
    return std::ceil(document()->size().height());
}

int RFTextView::maxCharactersPerLine() {
    return kPhoneCharactersPerLine;
}

int RFTextView::numberOfLinesForMessage(const QString& text) {
    return int(text.size()) / maxCharactersPerLine() + 1;
}

int RFTextView::numberOfLinesOfText() const {
    return numberOfLinesForMessage(toPlainText());
}

void RFTextView::scrollToEnd() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool RFTextView::askToInsert(const QString& text) {
    if (!m_delegate) {
        return true;
    }
    const QTextCursor cursor = textCursor();
    return m_delegate->shouldChangeTextInRange(this, cursor.selectionStart(),
                                               cursor.selectionEnd() - cursor.selectionStart(), text);
}

void RFTextView::insertText(const QString& text) {
    if (askToInsert(text)) {
        textCursor().insertText(text);
    }
}

void RFTextView::deleteBackward() {
    const QString current = toPlainText();
    if (current.contains(u'[') && current.contains(u']') && current.endsWith(u']')) {
        if (m_delegate) {
            m_delegate->textViewDeleteBackward(this);
        }
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.deletePreviousChar();
    setTextCursor(cursor);
}

void RFTextView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        deleteBackward();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        insertText(QStringLiteral("\n"));
        return;
    }
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !askToInsert(event->text())) {
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RFTextView::inputMethodEvent(QInputMethodEvent* event) {
    m_hasMarkedText = !event->preeditString().isEmpty();
    if (!event->commitString().isEmpty() && !askToInsert(event->commitString())) {
        QInputMethodEvent refused(event->preeditString(), event->attributes());
        QTextEdit::inputMethodEvent(&refused);
        return;
    }
    QTextEdit::inputMethodEvent(event);
    if (!m_hasMarkedText && event->commitString().isEmpty() && m_delegate) {
        m_delegate->textViewDidChange(this); // the composition ended without new text
    }
}

void RFTextView::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText() && askToInsert(source->text())) {
        textCursor().insertText(source->text());
    }
}

void RFTextView::focusInEvent(QFocusEvent* event) {
    if (m_delegate && !m_delegate->textViewShouldBeginEditing(this)) {
        clearFocus();
        return;
    }
    QTextEdit::focusInEvent(event);
    if (m_delegate) {
        m_delegate->textViewDidBeginEditing(this);
    }
}

void RFTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (!toPlainText().isEmpty() || m_placeHolder.isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(m_placeHolderTextColor);
    const QRectF area = QRectF(viewport()->rect()).adjusted(7, 7.5, -7, -7.5);
    const QString shown = QFontMetricsF(font()).elidedText(m_placeHolder, Qt::ElideRight, area.width());
    painter.drawText(area, int(alignment()) | Qt::AlignTop, shown);
}

void RFTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
}
