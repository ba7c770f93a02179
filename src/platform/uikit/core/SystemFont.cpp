#include "SystemFont.h"

#include <QFont>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <thread>

void system_font::prepareInBackground() {
    // Fontconfig keeps one default configuration for the process, made by whichever thread asks
    // first; a thread that asks while it is being made builds one too, and the first finished
    // is kept. Either way the main thread never waits on this one.
    std::thread([] { FcInit(); }).detach();
}

void system_font::install() {
    QFont font = QGuiApplication::font();
    // Written as Qt writes a family it substitutes for an alias (in lower case): font engines are
    // keyed by the family as written, so the brand aliases of this family share the system
    // font's engines instead of making their own at each size. Where the family is missing,
    // Fontconfig's match for it is the old default.
    font.setFamilies({QString::fromLatin1(kFamily).toLower()});
    QGuiApplication::setFont(font);
}
