/*
 * Filters, limits and reports what the user types into a form field. Filter reads the field's type
 * on each validation, so setTextFieldType() takes effect from the next edit without a new
 * validator. Edits, return, focus changes and typing into a full field go to the delegate, a bare
 * pointer the field does not own: it must outlive the field or be reset with
 * setRvDelegate(nullptr).
 */
#include "RVTextField.h"

#include "DecimalText.h"
#include "UIAccessibility.h"

#include <QKeyEvent>
#include <QValidator>

// Refuses what the input kind does not take, typed or pasted; the length is QLineEdit's own.
class RVTextField::Filter : public QValidator {
public:
    explicit Filter(RVTextField* field) : QValidator(field), m_field(field) {}

    State validate(QString& input, int& position) const override {
        Q_UNUSED(position);
        switch (m_field->textFieldType()) {
        case kTypeDigits:
            for (const QChar c : input) {
                // isDigit() is also true for the digits of other scripts, so the range test
                // narrows it to 0 to 9.
                if (!c.isDigit() || c.unicode() > 0x7F) {
                    return Invalid;
                }
            }
            return Acceptable;
        case kTypeAmount:
            // A partly typed amount counts as Acceptable rather than Intermediate, because
            // QLineEdit emits returnPressed only for acceptable input.
            return DecimalText::isTypingPrefix(input) ? Acceptable : Invalid;
        default:
            return Acceptable;
        }
    }

private:
    RVTextField* m_field;
};

RVTextField::RVTextField(QWidget* parent) : QLineEdit(parent), m_filter(new Filter(this)) {
    UIAccessibility::install();
    setFrame(false);
    setValidator(m_filter);
    setMaxLength(0);
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_delegate) {
            m_delegate->rv_textFieldTextChange(this);
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_delegate) {
            m_delegate->rv_textFieldShouldReturn(this);
        }
    });
}

void RVTextField::setTextFieldType(int type) {
    m_type = type;
    setInputMethodHints(type == kTypeDigits   ? Qt::ImhDigitsOnly
                        : type == kTypeAmount ? Qt::ImhFormattedNumbersOnly
                                              : Qt::ImhNone);
}

void RVTextField::setMaxLength(int length) {
    QLineEdit::setMaxLength(length > 0 ? length : 32767);
}

void RVTextField::setPlaceholderColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, color);
    setPalette(colours);
}

void RVTextField::setLeftView(QWidget* view) {
    if (m_leftView && m_leftView != view) {
        m_leftView->deleteLater();
    }
    m_leftView = view;
    if (view) {
        // setParent() hides a widget that changes parents; layoutLeftView() below shows it again
        // when the mode asks for it.
        view->setParent(this);
    }
    layoutLeftView();
}

void RVTextField::setLeftViewMode(ViewMode mode) {
    m_leftViewMode = mode;
    layoutLeftView();
}

void RVTextField::layoutLeftView() {
    const bool shown = m_leftView && m_leftViewMode == ViewMode::Always;
    if (m_leftView) {
        m_leftView->setVisible(shown);
        m_leftView->setGeometry(0, 0, m_leftView->width(), height());
    }
    // A caption 80 wide moves the start of the text 80 pixels in; a hidden one gives the room
    // back.
    setTextMargins(shown ? m_leftView->width() : 0, 0, 0, 0);
}

void RVTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (m_delegate) {
        m_delegate->rv_textFieldDidBeginEditing(this);
    }
}

void RVTextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (m_delegate) {
        m_delegate->rv_textFieldDidEndEditing(this);
    }
}

void RVTextField::keyPressEvent(QKeyEvent* event) {
    // Measured before the base class handles the key, which may change the text or the selection.
    // With a limit of 11 and 11 characters present, a printable key is reported, but not when
    // there is a selection for it to replace.
    const bool full = text().size() >= maxLength() && !event->text().isEmpty() &&
                      event->text().at(0).isPrint() && !hasSelectedText();
    QLineEdit::keyPressEvent(event);
    if (full && m_delegate) {
        m_delegate->rv_textFieldDidMatchMaxPrice(this);
    }
}

void RVTextField::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    layoutLeftView();
}
