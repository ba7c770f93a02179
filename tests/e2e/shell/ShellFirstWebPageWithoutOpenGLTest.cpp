// The first web page where Qt on X11 has no OpenGL, as a user sets it to get round a broken
// driver: before the application exists, so Qt's X11 platform never loads GLX or EGL.
#include "ShellFirstWebPage.h"

namespace {
[[maybe_unused]] const bool kWithoutOpenGL = qputenv("QT_XCB_GL_INTEGRATION", "none");
} // namespace

class ShellFirstWebPageWithoutOpenGL : public ShellFirstWebPage {};

TEST_F(ShellFirstWebPageWithoutOpenGL, KeepsTheWindowWhereTheUserPutIt) {
    expectFirstPageKeepsTheWindowWhereTheUserPutIt(QStringLiteral("window-first-web-page-without-opengl"));
}

TEST_F(ShellFirstWebPageWithoutOpenGL, MadeBeforeTheWindowIsShownJoinsItInPlace) {
    expectPageMadeBeforeTheWindowIsShownJoinsItInPlace();
}
