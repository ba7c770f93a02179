// The first web page with Qt's own OpenGL integration on X11.
#include "ShellFirstWebPage.h"

TEST_F(ShellFirstWebPage, KeepsTheWindowWhereTheUserPutIt) {
    expectFirstPageKeepsTheWindowWhereTheUserPutIt(QStringLiteral("window-first-web-page"));
}

TEST_F(ShellFirstWebPage, MadeBeforeTheWindowIsShownJoinsItInPlace) {
    expectPageMadeBeforeTheWindowIsShownJoinsItInPlace();
}
