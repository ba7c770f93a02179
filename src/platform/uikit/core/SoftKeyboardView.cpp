/*
 * Lays out, paints and works the keys of the keyboard panel. layoutKeys() builds m_keys from the
 * pad, the symbol layer, the return key and the width; painting, hit testing and the accessible
 * items all read that list, so a change to one of these inputs must lay out again. A mouse press
 * marks a key, a release on the same key goes to pressKey(), and type() sends the key events to
 * whichever widget has the focus. The panel therefore must not take the focus itself.
 */
#include "SoftKeyboardView.h"

#include "SoftKeyboard.h"
#include "UIKeyboardNavigation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Key heights are fixed and only widths follow the view. The fourth row ends at 10 + 3 * (42 + 12)
// + 42 = 214, which fits the keyboard's default height of 291.
constexpr double kGap = 6;
constexpr double kTop = 10;
constexpr double kKeyHeight = 42;
constexpr double kRowGap = 12;

const QString kBackspace = QStringLiteral("删除");
const QString kSpace = QStringLiteral("空格");

QString captionOf(SoftKeyboardView::ReturnKey key) {
    switch (key) {
    case SoftKeyboardView::ReturnKey::Done:
        return QStringLiteral("完成");
    case SoftKeyboardView::ReturnKey::Search:
        return QStringLiteral("搜索");
    case SoftKeyboardView::ReturnKey::Send:
        return QStringLiteral("发送");
    case SoftKeyboardView::ReturnKey::NewLine:
        break;
    }
    return QStringLiteral("换行");
}

// Both layers have rows of 10, 9 and 7 characters, so the keys keep their places when the layer
// switches. layoutKeys() adds the backspace to the third row.
QStringList characterRows(bool symbols) {
    if (symbols) {
        return {QStringLiteral("1234567890"), QStringLiteral("-/:;()¥@\""), QStringLiteral(".,?!'#%")};
    }
    return {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl"), QStringLiteral("zxcvbnm")};
}

// Picks the grey face and the small caption. Space counts as a plain key here, so paintEvent()
// asks for its small caption separately.
bool isFunctionKey(SoftKeyboardView::KeyKind kind) {
    return kind != SoftKeyboardView::KeyKind::Character && kind != SoftKeyboardView::KeyKind::Space;
}

} // namespace

SoftKeyboardView::SoftKeyboardView(QWidget* parent) : QWidget(parent) {
    // Before anything that may ask for this view's accessible interface: Qt keeps the first one.
    installPaintedAccessibleFactory();
    setObjectName(QStringLiteral("softKeyboard"));
    // Mouse events stop at the panel instead of passing to the window it covers, and with no focus
    // policy a click on a key leaves the focus in the field being typed into.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("键盘"));
    // Tab from a form's last field goes on to the next control, not into keys that would take
    // the focus from the field and go down with it.
    UIKeyboardNavigation::setNoStops(this);
    layoutKeys();
}

QString SoftKeyboardView::accessibleText() const {
    return QStringLiteral("键盘");
}

// The formatted-number hint is tested first, so an input that also asks for digits only still gets
// the decimal point. No input, or no such hint, means letters.
SoftKeyboardView::Pad SoftKeyboardView::padFor(const QWidget* input) {
    const Qt::InputMethodHints hints = input ? input->inputMethodHints() : Qt::ImhNone;
    if (hints & Qt::ImhFormattedNumbersOnly) {
        return Pad::Decimal;
    }
    if (hints & (Qt::ImhDigitsOnly | Qt::ImhDialableCharactersOnly)) {
        return Pad::Digits;
    }
    return Pad::Letters;
}

// A type set on the input wins. Otherwise the class decides: multi-line editors get a line break,
// the rest get Done, which also makes pressKey() lower the keyboard.
SoftKeyboardView::ReturnKey SoftKeyboardView::returnKeyFor(const QWidget* input) {
    switch (SoftKeyboard::returnKeyType(input)) {
    case UIReturnKeyType::Search:
        return ReturnKey::Search;
    case UIReturnKeyType::Send:
        return ReturnKey::Send;
    case UIReturnKeyType::Done:
        return ReturnKey::Done;
    case UIReturnKeyType::Default:
        break;
    }
    const bool breaksLines =
        qobject_cast<const QTextEdit*>(input) || qobject_cast<const QPlainTextEdit*>(input);
    return breaksLines ? ReturnKey::NewLine : ReturnKey::Done;
}

void SoftKeyboardView::setReturnKey(ReturnKey key) {
    if (key == m_returnKey) {
        return;
    }
    m_returnKey = key;
    layoutKeys();
    update();
}

void SoftKeyboardView::setPad(Pad pad) {
    if (pad == m_pad) {
        return;
    }
    m_pad = pad;
    // A new pad starts on its letters. Moving between fields with the same pad returns above and
    // keeps the layer that was showing.
    m_symbols = false;
    layoutKeys();
    update();
}

void SoftKeyboardView::layoutNumberPad() {
    const QStringList rows = {QStringLiteral("123"), QStringLiteral("456"), QStringLiteral("789")};
    // Three columns have four gaps: at a width of 375 a key is (375 - 24) / 3 = 117 wide and the
    // second column starts at 6 + 123 = 129.
    const double keyWidth = (width() - 4 * kGap) / 3.0;
    const auto place = [&](int row, int column, Key key) {
        key.rect = QRectF(kGap + column * (keyWidth + kGap), kTop + row * (kKeyHeight + kRowGap), keyWidth,
                          kKeyHeight);
        m_keys.append(key);
    };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            place(row, column, {QString(rows.at(row).at(column)), KeyKind::Character, {}});
        }
    }
    // On the digits pad this cell stays empty, which keeps 0 in the middle column. Neither number
    // pad has a return key.
    if (m_pad == Pad::Decimal) {
        place(3, 0, {QStringLiteral("."), KeyKind::Character, {}});
    }
    place(3, 1, {QStringLiteral("0"), KeyKind::Character, {}});
    place(3, 2, {kBackspace, KeyKind::Backspace, {}});
}

void SoftKeyboardView::layoutKeys() {
    m_keys.clear();
    if (m_pad != Pad::Letters) {
        layoutNumberPad();
        return;
    }
    const QStringList rows = characterRows(m_symbols);
    for (int row = 0; row < 4; ++row) {
        QList<Key> line;
        if (row < 3) {
            for (const QChar ch : rows.at(row)) {
                line.append({QString(ch), KeyKind::Character, {}});
            }
            if (row == 2) {
                line.append({kBackspace, KeyKind::Backspace, {}});
            }
        } else {
            line = {{m_symbols ? QStringLiteral("ABC") : QStringLiteral("123"), KeyKind::SwitchLayer, {}},
                    {kSpace, KeyKind::Space, {}},
                    {captionOf(m_returnKey), KeyKind::Return, {}}};
        }
        const double y = kTop + row * (kKeyHeight + kRowGap);
        if (row == 3) {
            // The space bar takes what the two side keys leave.
            const double side = (width() - 4 * kGap) / 4.0;
            // At a width of 375 each side key gets 351 / 4 = 87.75 and the space bar the remaining
            // 175.5, from 99.75 to 275.25.
            line[0].rect = QRectF(kGap, y, side, kKeyHeight);
            line[1].rect = QRectF(2 * kGap + side, y, width() - 4 * kGap - 2 * side, kKeyHeight);
            line[2].rect = QRectF(width() - kGap - side, y, side, kKeyHeight);
        } else {
            const qsizetype count = line.size();
            // Each row fills the whole width, so shorter rows have wider keys: at 375, ten keys
            // are 30.9 wide, and the third row's eight, backspace included, 40.125.
            const double keyWidth = (width() - kGap * double(count + 1)) / double(count);
            for (qsizetype i = 0; i < count; ++i) {
                line[i].rect = QRectF(kGap + double(i) * (keyWidth + kGap), y, keyWidth, kKeyHeight);
            }
        }
        m_keys.append(line);
    }
}

// A point in a gap between keys gives -1, which the callers treat as no key.
int SoftKeyboardView::keyAt(QPointF point) const {
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys.at(i).rect.contains(point)) {
            return int(i);
        }
    }
    return -1;
}

void SoftKeyboardView::pressKey(int index) {
    if (index < 0 || index >= m_keys.size()) {
        return;
    }
    // A copy, because typing can move the focus to another field, whose showFor() may change the
    // pad and rebuild m_keys while the key is still in use.
    const Key key = m_keys.at(index);
    if (key.kind == KeyKind::SwitchLayer) {
        // Changes the panel alone; the focused widget gets no key event.
        m_symbols = !m_symbols;
        layoutKeys();
        update();
        return;
    }
    type(key);
    // The field has had its Return (a one-line field that ends its entry); the keyboard goes and
    // the field keeps the focus, as a full field gives the keyboard up.
    if (key.kind == KeyKind::Return && m_returnKey == ReturnKey::Done &&
        SoftKeyboard::isTextInput(QApplication::focusWidget())) {
        SoftKeyboard::shared().hide();
    }
}

void SoftKeyboardView::type(const Key& key) {
    // Looked up for each key, so typing follows the focus. With nothing focused the key is
    // dropped.
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        return;
    }
    int code = 0;
    QString text;
    switch (key.kind) {
    case KeyKind::Backspace:
        code = Qt::Key_Backspace;
        break;
    case KeyKind::Space:
        code = Qt::Key_Space;
        text = QStringLiteral(" ");
        break;
    case KeyKind::Return:
        code = Qt::Key_Return;
        text = QStringLiteral("\r");
        break;
    // pressKey() has dealt with SwitchLayer already, so character keys are what arrives here.
    default:
        text = key.caption;
        // Qt numbers its letter keys from Key_A and gives the other characters here their own
        // code: q becomes Key_A + 16, which is Key_Q, and 7 becomes 0x37, which is Key_7. The
        // subtraction holds because the letters in characterRows() are a to z.
        code =
            text.at(0).isLetter() ? Qt::Key_A + (text.at(0).toLower().unicode() - 'a') : text.at(0).unicode();
        break;
    }
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The index must be a valid one in m_keys. The rectangle is rounded outwards to whole pixels, so
// it covers the painted key.
SoftKeyboardView::Item SoftKeyboardView::accessibleItem(int index) const {
    const Key& key = m_keys.at(index);
    return {key.caption, QAccessible::Button, key.rect.toAlignedRect(), false, false};
}

// The constructor lays out before the panel has its geometry; this brings the keys to the real
// width.
void SoftKeyboardView::resizeEvent(QResizeEvent*) {
    layoutKeys();
}

void SoftKeyboardView::mousePressEvent(QMouseEvent* event) {
    m_pressed = keyAt(event->position());
    update();
}

void SoftKeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressed;
    // Cleared before pressKey(), which may rebuild the keys and leave the old index pointing at a
    // different one.
    m_pressed = -1;
    update();
    // Sliding off before letting go cancels the key, and a press that began in a gap (-1) types
    // nothing.
    if (pressed >= 0 && pressed == keyAt(event->position())) {
        pressKey(pressed);
    }
}

void SoftKeyboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(209, 212, 217));
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys.at(i);
        const bool function = isFunctionKey(key.kind);
        QColor face = function ? QColor(171, 177, 186) : QColor(Qt::white);
        if (i == m_pressed) {
            face = face.darker(115);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(136, 138, 142));
        // The shadow is the same shape one pixel lower. It is drawn first, so the face leaves only
        // its bottom edge showing.
        painter.drawRoundedRect(key.rect.translated(0, 1), 5, 5);
        painter.setBrush(face);
        painter.drawRoundedRect(key.rect, 5, 5);
        // Word captions need the smaller size to fit their keys; single characters get the larger
        // one.
        font.setPixelSize(function || key.kind == KeyKind::Space ? 15 : 22);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(key.rect, Qt::AlignCenter, key.caption);
    }
}
