#include "TypedText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace testing_support {

void typeCharacters(QWidget* field, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(field, &press);
    }
}

} // namespace testing_support
