/*
 * Builds a one-line search field in a rounded box and reports its focus, edits and return key,
 * first to the delegate and then to the matching block. Focus and input method events arrive
 * through an event filter on the field, while edits and the return key arrive as signals. The
 * filter keeps the composing flag that textDidChange checks before it reports. The look of the box
 * is rebuilt from the members by applyBoxStyle and the geometry by relayout, so a setter stores
 * its value first and then calls one of them.
 */
#include "RVSearchBarView.h"

#include "ImageAssets.h"
#include "RVSearchBarViewDelegate.h"
#include "SoftKeyboard.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr double kBoxRight = 10;
constexpr double kBoxHeight = 34;
constexpr double kIconSide = 16;
constexpr double kIconLeft = 10;
constexpr double kFieldGap = 5;
} // namespace

RVSearchBarView::RVSearchBarView(QWidget* parent)
    : QWidget(parent), m_barFont(UIFontCustomFont::systemFontOfSize(16)) {
    m_box = new QWidget(this);
    // The style sheet selects the box by this name, so its border and background do not spread to
    // the label and field inside.
    m_box->setObjectName(QStringLiteral("searchBox"));
    m_box->setAttribute(Qt::WA_StyledBackground);
    m_searchIconView = new QLabel(m_box);
    m_searchIconView->setPixmap(ImageAssets::pixmap(QStringLiteral("icon_common_search")));
    m_searchIconView->setScaledContents(true);
    m_field = new QLineEdit(m_box);
    m_field->setFrame(false);
    m_field->setClearButtonEnabled(true);
    SoftKeyboard::setReturnKeyType(m_field, UIReturnKeyType::Search);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("background: transparent"));
    m_field->installEventFilter(this);
    // textEdited fires for the user's edits only, so setText from code reaches neither the
    // delegate nor the changed block.
    connect(m_field, &QLineEdit::textEdited, this, &RVSearchBarView::textDidChange);
    connect(m_field, &QLineEdit::returnPressed, this, &RVSearchBarView::returnPressed);
    setBarTextColor(m_barTextColor);
    setBarFont(m_barFont);
    setPlaceholder(QStringLiteral("搜索"));
    applyBoxStyle();
    resize(375, 44);
}

void RVSearchBarView::setBarBackgroundColor(const QColor& color) {
    m_barBackgroundColor = color;
    applyBoxStyle();
}

void RVSearchBarView::setBarTextColor(const QColor& color) {
    m_barTextColor = color;
    // Starts from the field's current palette, so the text colour and the placeholder colour do
    // not overwrite each other.
    QPalette p = m_field->palette();
    p.setColor(QPalette::Text, color);
    m_field->setPalette(p);
}

void RVSearchBarView::setBarFont(const QFont& font) {
    m_barFont = font;
    m_field->setFont(font);
}

void RVSearchBarView::setBorderColor(const QColor& color) {
    m_borderColor = color;
    applyBoxStyle();
}

void RVSearchBarView::setBarCornerRadius(double radius) {
    m_barCornerRadius = radius;
    applyBoxStyle();
}

void RVSearchBarView::addInputContainerViewBorderWithColor(const QColor& color) {
    // Half the box height of 34, which makes both ends full half circles. Radius and width are set
    // before the colour because setBorderColor rebuilds the style from all three.
    m_barCornerRadius = 17;
    m_borderWidth = 0.5;
    setBorderColor(color);
}

void RVSearchBarView::applyBoxStyle() {
    // HexArgb keeps the alpha channel: a transparent border becomes #00000000, where the default
    // name would give an opaque black #000000.
    m_box->setStyleSheet(
        QStringLiteral("#searchBox { background: %1; border-radius: %2px; border: %3px solid %4; }")
            .arg(m_barBackgroundColor.name(QColor::HexArgb))
            .arg(m_barCornerRadius)
            .arg(m_borderWidth)
            .arg(m_borderColor.name(QColor::HexArgb)));
}

void RVSearchBarView::setPlaceholder(const QString& placeholder) {
    m_placeholder = placeholder;
    // The placeholder shows in its own colour; an empty one shows nothing at all.
    QPalette p = m_field->palette();
    p.setColor(QPalette::PlaceholderText, UIColorXXKit::textPlaceholderColor());
    m_field->setPalette(p);
    m_field->setPlaceholderText(placeholder);
}

void RVSearchBarView::setText(const QString& text) {
    m_field->setText(text);
}

QString RVSearchBarView::text() const {
    return m_field->text();
}

void RVSearchBarView::inputViewBecomeFirstResponder() {
    m_field->setFocus(Qt::OtherFocusReason);
}

void RVSearchBarView::inputViewResignFirstResponder() {
    m_field->clearFocus();
}

// A margin of zero or more fixes the field's place in the bar, even when the box moves later; a
// negative one puts it back behind the magnifier.
void RVSearchBarView::updateInputViewLeftMargin(double margin) {
    m_fieldLeft = margin;
    relayout();
}

void RVSearchBarView::updateInputContainerViewLeftMargin(double margin) {
    m_boxLeft = margin;
    relayout();
}

void RVSearchBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// On a 375 by 44 bar with the default margins the box lies at x 16, y 5 and is 349 by 34; the
// field then starts at 10 + 16 + 5 = 31 inside it and is 318 wide.
void RVSearchBarView::relayout() {
    const QRectF box(m_boxLeft, (height() - kBoxHeight) / 2, width() - m_boxLeft - kBoxRight, kBoxHeight);
    m_box->setGeometry(box.toRect());
    m_searchIconView->setGeometry(
        QRectF(kIconLeft, (kBoxHeight - kIconSide) / 2, kIconSide, kIconSide).toRect());
    // The field's margin is measured from the bar; the field itself lives in the box.
    const double fieldLeft = m_fieldLeft >= 0 ? m_fieldLeft - m_boxLeft : kIconLeft + kIconSide + kFieldGap;
    // The field runs to the box's right edge: with the box at 16 and 349 wide, a margin of 100
    // starts it at 84 and leaves 265.
    m_field->setGeometry(QRectF(fieldLeft, 0, box.width() - fieldLeft, kBoxHeight).toRect());
}

// Watches without consuming: the base class returns false, so the field still handles each event
// after the callbacks here have run.
bool RVSearchBarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field) {
        switch (event->type()) {
        // A commit that ends the composition carries an empty preedit string, so the flag is
        // already false when the field reports the committed text.
        case QEvent::InputMethod: {
            // Seen before the field applies it, so a commit that starts a new syllable still
            // counts as composing when the field reports its change.
            m_composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            break;
        }
        case QEvent::FocusIn:
            if (m_delegate) {
                m_delegate->rvSearchBarViewTextDidBeginEditing(this);
            }
            if (m_beginBlock) {
                m_beginBlock(text());
            }
            break;
        case QEvent::FocusOut:
            // Cleared before the callbacks, so isComposing() is false in them and a composition
            // cut short by losing focus cannot silence later edits.
            m_composing = false;
            if (m_delegate) {
                m_delegate->rvSearchBarViewTextDidEndEditing(this);
            }
            if (m_endBlock) {
                m_endBlock(text());
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RVSearchBarView::textDidChange() {
    // Nothing is queued here; the next edit outside a composition reports the whole text.
    if (m_composing) {
        return;
    }
    // One copy serves both receivers, so the block gets the same text even if the delegate changes
    // the field.
    const QString current = text();
    if (m_delegate) {
        m_delegate->rvSearchBarViewTextDidChange(this, current);
    }
    if (m_changedBlock) {
        m_changedBlock(current);
    }
}

void RVSearchBarView::returnPressed() {
    const QString current = text();
    if (current.isEmpty()) {
        return; // the keyboard stays
    }
    // Losing focus sends FocusOut at once, so the end-editing callbacks run before the done ones.
    // The text was copied earlier, so the done block gets what stood in the field when return was
    // pressed.
    inputViewResignFirstResponder();
    if (m_delegate) {
        m_delegate->rvSearchBarViewDidClickDone(this);
    }
    if (m_doneBlock) {
        m_doneBlock(current);
    }
}
