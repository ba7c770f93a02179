#include <QApplication>

#include <gmock/gmock.h>

// Every test program runs inside a QApplication on the offscreen platform, so widgets, timers
// and queued calls behave as in the client.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
