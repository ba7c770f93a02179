/*
 * Feeds text to a widget as key events, and finds keys of the shared soft keyboard by caption or
 * kind, to tap one or read its label. Both lookups give up when the keyboard is not showing.
 */
#include "TypedText.h"

#include "SoftKeyboard.h"
#include "SoftKeyboardView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace testing_support {

void typeCharacters(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        // The key code is 0, so the character travels only in the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

bool tapSoftKey(const QString& caption) {
    SoftKeyboardView* keyboard = SoftKeyboard::shared().view();
    if (!SoftKeyboard::shared().isVisible() || !keyboard || !keyboard->isVisible()) {
        return false;
    }
    for (const SoftKeyboardView::Key& key : keyboard->keys()) {
        if (key.caption == caption) {
            QTest::mouseClick(keyboard, Qt::LeftButton, {}, key.rect.center().toPoint());
            // Returns straight after the click, as the tap may change the keys being walked.
            return true;
        }
    }
    return false;
}

QString softReturnKeyCaption() {
    SoftKeyboardView* keyboard = SoftKeyboard::shared().view();
    if (!SoftKeyboard::shared().isVisible() || !keyboard) {
        return {};
    }
    for (const SoftKeyboardView::Key& key : keyboard->keys()) {
        if (key.kind == SoftKeyboardView::KeyKind::Return) {
            return key.caption;
        }
    }
    return {};
}

} // namespace testing_support
