/*
 * Restricts a line edit by a validator and a maximum length, both set anew whenever the kind or
 * the limit changes. Edits, the return key and the end of editing come in as signals of the base
 * class, the start of editing through the focus event, and each is passed to the delegate if one
 * is set. The static check uses the same patterns without needing a field.
 */
#include "RVTextField.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

// The kinds as patterns; text is refused as the user types it, so it never shows.
QRegularExpression patternForType(int type) {
    switch (type) {
    case RVTextField::TypeNumber:
        return QRegularExpression(QStringLiteral("[0-9]*"));
    case RVTextField::TypeAmount:
        // Half-typed amounts must match as well, since the line edit signals return only for
        // acceptable input: "" and "12." pass, ".5" and "1.234" do not.
        return QRegularExpression(QStringLiteral("([0-9]+(\\.[0-9]{0,2})?)?"));
    default:
        return QRegularExpression(QStringLiteral(".*"));
    }
}

} // namespace

RVTextField::RVTextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // The field sits on its row's background, also while it is locked.
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    // textEdited is sent for the user's changes only, so setText from code does not reach the
    // delegate.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_delegate) {
            m_delegate->rv_textFieldTextChange(this);
        }
    });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (m_delegate) {
            (void)m_delegate->rv_textFieldShouldReturn(this);
        }
    });
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (m_delegate) {
            m_delegate->rv_textFieldDidEndEditing(this);
        }
    });
}

void RVTextField::setTextFieldType(int type) {
    m_type = type;
    applyLimits();
}

void RVTextField::setMaxLength(int length) {
    m_maxLength = length;
    applyLimits();
}

void RVTextField::applyLimits() {
    // The call names the base class because the plain name would come back here through
    // setMaxLength without end.
    QLineEdit::setMaxLength(m_maxLength > 0 ? m_maxLength : kNoLimit);
    const QValidator* old = validator();
    setValidator(m_type == TypeText ? nullptr
                                    : new QRegularExpressionValidator(patternForType(m_type), this));
    // Deleted only after the line edit has its replacement, so it never holds a freed validator;
    // without this the old ones would pile up until the field goes.
    delete old;
}

void RVTextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (m_delegate) {
        m_delegate->rv_textFieldDidBeginEditing(this);
    }
}

// The pattern is anchored because "[0-9]*" alone finds a match, if only an empty one, in any text,
// and "12a" would pass.
bool RVTextField::admits(int type, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(patternForType(type).pattern()))
        .match(text)
        .hasMatch();
}
