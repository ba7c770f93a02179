/*
 * Start-up settings are checked in two parts: turning the command line into options, and deciding
 * whether the web engine must run without its sandbox. Parsing yields either a full set of options
 * or nothing plus a message. The sandbox decision reads and writes environment variables, so that
 * test saves them first and restores them at the end.
 */
#include "LaunchOptions.h"
#include "WebEngineSandbox.h"

#include <gtest/gtest.h>

TEST(LaunchOptions, ParsesTheClientCommandLine) {
    QString error;
    const auto options = LaunchOptions::parse({"lanxu", "--server", "http://127.0.0.1:8080", "--home",
                                               "/tmp/h", "--device", "8", "--devices", "synthetic",
                                               "--offscreen", "--screenshot", "/tmp/s.png", "--first-frame"},
                                              &error);
    ASSERT_TRUE(options.has_value()) << qPrintable(error);
    EXPECT_EQ(options->server, QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(options->home, "/tmp/h");
    EXPECT_EQ(options->device, "8");
    EXPECT_EQ(options->devices, DeviceSourceKind::Synthetic);
    EXPECT_TRUE(options->offscreen);
    EXPECT_EQ(options->screenshot, "/tmp/s.png");
    EXPECT_TRUE(options->firstFrame);

    // With the program name alone, parsing succeeds and the server stays empty, while the device
    // falls back to "x". The device source has no value at all, which keeps "not given" apart from
    // a chosen kind.
    const auto defaults = LaunchOptions::parse({"lanxu"}, &error);
    ASSERT_TRUE(defaults.has_value());
    EXPECT_TRUE(defaults->server.isEmpty());
    EXPECT_EQ(defaults->device, "x");
    EXPECT_FALSE(defaults->devices.has_value());
    EXPECT_FALSE(defaults->firstFrame);
    EXPECT_FALSE(defaults->help);

    // A value joined to its option by "=" counts as the next argument.
    const auto joined = LaunchOptions::parse(
        {"lanxu", "--device=8", "--home=/tmp/h", "--server=http://127.0.0.1:8080", "--devices=synthetic"},
        &error);
    ASSERT_TRUE(joined.has_value()) << qPrintable(error);
    EXPECT_EQ(joined->device, "8");
    EXPECT_EQ(joined->home, "/tmp/h");
    EXPECT_EQ(joined->server, QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(joined->devices, DeviceSourceKind::Synthetic);

    // Help is reported as a successful parse with a flag set, not as an error, even beside other
    // options.
    const auto help = LaunchOptions::parse({"lanxu", "--device", "8", "--help"}, &error);
    ASSERT_TRUE(help.has_value()) << qPrintable(error);
    EXPECT_TRUE(help->help);
}

TEST(LaunchOptions, RefusesBadInputWithAMessage) {
    // The rows cover options that lack their value, values outside what is accepted, and an
    // unknown option. The joined form follows the same rules: "--home=" counts as a missing value,
    // and "--offscreen=1" is refused because that option takes none.
    const QStringList bad[] = {
        {"lanxu", "--server"},
        {"lanxu", "--server", "ftp://host"},
        {"lanxu", "--server", "not a url"},
        {"lanxu", "--device", "11"},
        {"lanxu", "--devices", "fake"},
        {"lanxu", "--devices"},
        {"lanxu", "--home"},
        {"lanxu", "--screenshot"},
        {"lanxu", "--bogus"},
        {"lanxu", "--device=11"},
        {"lanxu", "--home="},
        {"lanxu", "--offscreen=1"},
    };
    for (const auto& arguments : bad) {
        // The message starts empty for each row, so a text found afterwards comes from this very
        // parse.
        QString error;
        EXPECT_FALSE(LaunchOptions::parse(arguments, &error).has_value()) << qPrintable(arguments.join(' '));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(WebEngineSandbox, AsRootTheEngineStartsWithoutItsSandboxAndOtherwiseKeepsIt) {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray disable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    struct Case {
        bool root;
        const char* flags; // nullptr: unset
        bool turnedOff;
    };
    // The result says whether this call turned the sandbox off. As root with "--no-sandbox"
    // already among the flags it is false, and the variable stays unset, because the flag does the
    // job.
    const Case cases[] = {
        {true, nullptr, true},
        {true, "--disable-gpu", true},
        {true, "--no-sandbox", false}, // the caller asked already
        {false, nullptr, false},
    };
    for (const Case& c : cases) {
        // A row that turns the sandbox off leaves the variable set, which would carry over into
        // the next row if it were not cleared here.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        if (c.flags) {
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.flags);
        } else {
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        }
        EXPECT_EQ(web_engine_sandbox::prepare(c.root), c.turnedOff)
            << c.root << " " << (c.flags ? c.flags : "-");
        EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), c.turnedOff);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // qgetenv gives a null array for a variable that was not set, so it is removed again instead
    // of being left set but empty.
    if (disable.isNull()) {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    } else {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", disable);
    }
}
