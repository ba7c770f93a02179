#include "KTCodeSplitInputView.h"

#include "Clock.h"
#include "KTCodeSplitInputViewDelegate.h"
#include "SoftKeyboard.h"
#include "UIAccessibility.h"
#include "UIFontCustomFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// The blink's keyframes fade the cursor out over 0.3 s, hold it dark and fade it back in, once a
// second. Drawn lit or dark, switching half-way through each fade, it repaints twice a second
// instead of at every step of a fade.
constexpr double kBlinkLitSeconds = 0.4;
constexpr double kBlinkFirstDarkAt = 0.15;
constexpr double kBlinkDarkSeconds = 0.6;
constexpr double kDotSide = 8;

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar ch : text) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            digits.append(ch);
        }
    }
    return digits;
}

} // namespace

KTCodeSplitInputView::KTCodeSplitInputView(QWidget* parent)
    : QWidget(parent), m_font(UIFontCustomFont::systemFontOfSize(14)),
      m_placeHolderTextColor(0xAA, 0xAA, 0xAA) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    // The screen reader edits the hidden field through the kit's field interface.
    UIAccessibility::install();
    // The field owns focus and editing, but draws nothing: text, caret and frame are clear.
    m_textField = new QLineEdit(this);
    m_textField->setFrame(false);
    m_textField->setGeometry(0, 0, 1, 1);
    m_textField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_textField->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette clear = m_textField->palette();
    for (auto role : {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText}) {
        clear.setColor(role, Qt::transparent);
    }
    m_textField->setPalette(clear);
    m_textField->installEventFilter(this);
    connect(m_textField, &QLineEdit::textEdited, this, &KTCodeSplitInputView::textEdited);
    connect(m_textField, &QLineEdit::returnPressed, this, &KTCodeSplitInputView::resignResponder);

    m_cursorView = new QWidget(this);
    m_cursorView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_cursorView->setAutoFillBackground(true);
    m_cursorView->hide();
    setCursorColor(Qt::black);
    m_cursorView->resize(int(m_cursorWidth), int(m_cursorHeight));
    setFocusProxy(m_textField);
}

KTCodeSplitInputView::~KTCodeSplitInputView() {
    Clock::cancelAll(this);
}

void KTCodeSplitInputView::becomeResponder() {
    m_keyboardGivenUp = false;
    m_textField->setFocus(Qt::OtherFocusReason);
    // The field may have the focus already, having given up the keyboard when it was full.
    SoftKeyboard::shared().showFor(m_textField);
    updateCursor();
}

void KTCodeSplitInputView::resignResponder() {
    if (!m_textField->hasFocus()) {
        return;
    }
    // The keyboard goes and the cursor with it; the focus stays, so a screen reader keeps its
    // place and BackSpace still mends the code.
    m_keyboardGivenUp = true;
    SoftKeyboard::shared().hide();
    updateCursor();
}

bool KTCodeSplitInputView::isEditing() const {
    return m_textField->hasFocus() && !m_keyboardGivenUp;
}

void KTCodeSplitInputView::clearInput() {
    m_textField->clear();
    m_inputStr.clear();
    updateCursor();
    update();
}

void KTCodeSplitInputView::setLength(int length) {
    m_length = std::max(1, length);
    update();
}

void KTCodeSplitInputView::setKeyboardType(Qt::InputMethodHints hints) {
    m_textField->setInputMethodHints(hints);
}

void KTCodeSplitInputView::setSecureTextEntry(bool secure) {
    m_secureTextEntry = secure;
    // Dots for the screen reader too, not only on screen.
    m_textField->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
    update();
}

void KTCodeSplitInputView::setPlaceholderText(const QString& text) {
    m_placeholderText = text;
    // The hidden field is what the screen reader edits; it goes by the placeholder drawn here.
    m_textField->setAccessibleName(text);
    updateCursor();
    update();
}

void KTCodeSplitInputView::setFont(const QFont& font) {
    m_font = font;
    update();
}

void KTCodeSplitInputView::setTextColor(const QColor& color) {
    m_textColor = color;
    update();
}

void KTCodeSplitInputView::setPlaceHolderTextColor(const QColor& color) {
    m_placeHolderTextColor = color;
    update();
}

void KTCodeSplitInputView::setBottomSpace(double space) {
    m_bottomSpace = space;
    update();
}

void KTCodeSplitInputView::setBottomLineMargin(double margin) {
    m_bottomLineMargin = margin;
    update();
}

void KTCodeSplitInputView::setBottomLineHeight(double height) {
    m_bottomLineHeight = height;
    update();
}

void KTCodeSplitInputView::setBottomLineColor(const QColor& color) {
    m_bottomLineColor = color;
    update();
}

void KTCodeSplitInputView::setShowCursor(bool show) {
    m_showCursor = show;
    setCursorShown(show && isEditing() && m_inputStr.size() <= m_length);
}

void KTCodeSplitInputView::setCursorHieght(double height) {
    m_cursorHeight = height;
    updateCursor();
}

void KTCodeSplitInputView::setCursorWidth(double width) {
    m_cursorWidth = width;
    updateCursor();
}

void KTCodeSplitInputView::setCursorColor(const QColor& color) {
    m_cursorColor = color;
    QPalette p = m_cursorView->palette();
    p.setColor(QPalette::Window, color);
    m_cursorView->setPalette(p);
}

double KTCodeSplitInputView::boxWidth() const {
    return std::floor((width() - m_bottomLineMargin * (m_length - 1)) / m_length);
}

double KTCodeSplitInputView::boxX(int index) const {
    return (boxWidth() + m_bottomLineMargin) * index;
}

QRectF KTCodeSplitInputView::cursorFrame() const {
    return QRectF(m_cursorView->geometry());
}

bool KTCodeSplitInputView::isCursorVisible() const {
    return m_cursorShown;
}

double KTCodeSplitInputView::cursorOpacity() const {
    return m_blinkLit ? 1.0 : 0.0;
}

void KTCodeSplitInputView::textEdited(const QString& edited) {
    QString text = edited;
    if (m_textField->inputMethodHints().testFlag(Qt::ImhDigitsOnly)) {
        // Keys and pastes alike: a pasted "验证码 4821" gives its digits.
        text = digitsOf(edited);
        if (text != edited) {
            m_textField->setText(text);
        }
        if (text == m_inputStr) {
            return;
        }
    }
    // A key after the keyboard went (BackSpace on a hardware keyboard) edits again.
    m_keyboardGivenUp = false;
    if (text.size() > m_length) {
        // A paste or a key press past the last box: keep the first boxes' worth and stop editing.
        m_textField->setText(text.left(m_length));
        m_inputStr = m_textField->text();
        resignResponder();
    } else {
        m_inputStr = text;
    }
    updateCursor();
    update();
    notifyDelegate();
}

void KTCodeSplitInputView::notifyDelegate() {
    if (m_delegate) {
        m_delegate->codeSplitInputViewTextChanged(this);
    }
}

void KTCodeSplitInputView::updateCursor() {
    const double w = boxWidth();
    const double y0 = height() - m_bottomLineHeight - m_bottomSpace;
    const double h = QFontMetricsF(m_font).height();
    const auto k = std::min<qsizetype>(m_inputStr.size(), m_length);
    QPointF centre(w / 2 + (w + m_bottomLineMargin) * double(k), y0 - h / 2);
    if (m_inputStr.isEmpty() && !m_placeholderText.isEmpty()) {
        // Before the placeholder, as a text field's caret, not in the middle of its words.
        centre.setX(m_cursorWidth / 2);
    }
    m_cursorView->setGeometry(
        QRectF(centre.x() - m_cursorWidth / 2, centre.y() - m_cursorHeight / 2, m_cursorWidth, m_cursorHeight)
            .toRect());
    if (m_showCursor) {
        setCursorShown(isEditing() && m_inputStr.size() <= m_length);
    }
}

void KTCodeSplitInputView::setCursorShown(bool shown) {
    if (shown == m_cursorShown) {
        return;
    }
    m_cursorShown = shown;
    m_blinkLit = shown;
    m_cursorView->setVisible(shown);
    if (m_blinkTask != 0) {
        Clock::cancel(m_blinkTask);
        m_blinkTask = 0;
    }
    if (shown) {
        scheduleBlink(kBlinkFirstDarkAt);
    }
}

void KTCodeSplitInputView::scheduleBlink(double seconds) {
    m_blinkTask = Clock::schedule(
        seconds,
        [this] {
            m_blinkTask = 0;
            if (!m_cursorShown) {
                return;
            }
            m_blinkLit = !m_blinkLit;
            m_cursorView->setVisible(m_blinkLit);
            scheduleBlink(m_blinkLit ? kBlinkLitSeconds : kBlinkDarkSeconds);
        },
        this);
}

void KTCodeSplitInputView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double H = height();
    const double w = boxWidth();
    const double y0 = H - m_bottomLineHeight - m_bottomSpace;

    for (int i = 0; i < m_length; ++i) {
        painter.fillRect(QRectF(boxX(i), H - m_bottomLineHeight, w, m_bottomLineHeight), m_bottomLineColor);
    }
    if (!m_inputStr.isEmpty()) {
        if (m_secureTextEntry) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            for (int i = 0; i < m_inputStr.size(); ++i) {
                painter.drawEllipse(QRectF(boxX(i) + (w - kDotSide) / 2, y0 - kDotSide, kDotSide, kDotSide));
            }
        } else {
            const QFontMetricsF metrics(m_font);
            painter.setFont(m_font);
            painter.setPen(m_textColor);
            for (int i = 0; i < m_inputStr.size(); ++i) {
                const QString character = m_inputStr.mid(i, 1);
                const QSizeF size(metrics.horizontalAdvance(character), metrics.height());
                const QRectF box(boxX(i) + (w - size.width()) / 2, y0 - size.height(), size.width(),
                                 size.height());
                painter.drawText(box, Qt::AlignCenter, character);
            }
        }
    } else if (!m_placeholderText.isEmpty()) {
        const QFont font = UIFontCustomFont::systemFontOfSize(17);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(m_placeHolderTextColor);
        const QSizeF size(metrics.horizontalAdvance(m_placeholderText), metrics.height());
        painter.drawText(QRectF(QPointF(0, y0 - size.height()), size), Qt::AlignLeft | Qt::AlignVCenter,
                         m_placeholderText);
    }
}

void KTCodeSplitInputView::mousePressEvent(QMouseEvent* event) {
    // The tap is the boxes': it goes no further, to what lies under them.
    event->accept();
    becomeResponder();
}

void KTCodeSplitInputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCursor();
}

bool KTCodeSplitInputView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_textField) {
        if (event->type() == QEvent::FocusIn) {
            m_keyboardGivenUp = false;
            if (m_showCursor) {
                setCursorShown(m_inputStr.size() <= m_length);
            }
        } else if (event->type() == QEvent::FocusOut) {
            if (m_showCursor) {
                setCursorShown(false);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
