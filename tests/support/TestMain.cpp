#include <QApplication>

#include <gmock/gmock.h>

// Every test program runs inside a QApplication on the offscreen platform, so widgets, timers
// and queued calls behave as in the client.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("LANXU_TEST_OUTPUT")) {
        qputenv("LANXU_TEST_OUTPUT", LANXU_TEST_OUTPUT_DEFAULT);
    }
    // The web engine's sandbox cannot start as root (CI runs as root).
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
