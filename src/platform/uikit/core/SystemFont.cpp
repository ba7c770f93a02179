#include "SystemFont.h"

#include <QFont>
#include <QGuiApplication>

void system_font::install() {
    QFont font = QGuiApplication::font();
    // Where the family is missing, Fontconfig's match for it is the old default.
    font.setFamilies({QString::fromLatin1(kFamily)});
    QGuiApplication::setFont(font);
}
