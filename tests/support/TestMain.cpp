#include "DeviceSources.h"
#include "FailureSummary.h"
#include "Log.h"
#include "SystemFont.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <cstdio>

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
    // As the client's main does (WebContent::prepareApplication): the web engine, opened with a
    // test's first page, needs the OpenGL context Qt shares when asked before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Tests script the stand-ins; a test of a real device path asks for the real sources itself.
    DeviceSources::setKind(DeviceSourceKind::Synthetic);
    QApplication app(argc, argv);
    system_font::install();
    ::testing::InitGoogleMock(&argc, argv);
    // Owned by gtest's listener list once appended.
    auto* failures = new testing_support::FailureSummary;
    ::testing::UnitTest::GetInstance()->listeners().Append(failures);
    const int result = RUN_ALL_TESTS();
    // Last in the output, after the log lines of every case.
    Log::flush();
    std::fflush(stderr);
    const std::string summary = failures->text();
    std::fputs(summary.c_str(), stdout);
    std::fflush(stdout);
    return result;
}
