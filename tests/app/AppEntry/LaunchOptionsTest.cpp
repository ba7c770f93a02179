/*
 * Checks both sides of the command line parser: a full line fills every option tested here, a bare
 * program name gives the defaults, and bad input gives no options but a message.
 */
#include "LaunchOptions.h"

#include <gtest/gtest.h>

TEST(LaunchOptions, ParsesTheClientCommandLine) {
    QString error;
    const auto options =
        LaunchOptions::parse({"lanxu", "--server", "http://127.0.0.1:8080", "--home", "/tmp/h", "--device",
                              "8", "--devices", "synthetic", "--offscreen", "--screenshot", "/tmp/s.png"},
                             &error);
    // Stops the test here on failure, as the lines below dereference the result.
    ASSERT_TRUE(options.has_value()) << qPrintable(error);
    EXPECT_EQ(options->server, QUrl("http://127.0.0.1:8080"));
    EXPECT_EQ(options->home, "/tmp/h");
    EXPECT_EQ(options->device, "8");
    EXPECT_EQ(options->devices, DeviceSourceKind::Synthetic);
    EXPECT_TRUE(options->offscreen);
    EXPECT_EQ(options->screenshot, "/tmp/s.png");

    const auto defaults = LaunchOptions::parse({"lanxu"}, &error);
    ASSERT_TRUE(defaults.has_value());
    EXPECT_TRUE(defaults->server.isEmpty());
    EXPECT_EQ(defaults->device, "x");
    // Left unset rather than given a default kind, so that "not chosen" can be told from a choice.
    EXPECT_FALSE(defaults->devices.has_value());
}

TEST(LaunchOptions, RefusesBadInputWithAMessage) {
    // Covers options without their value, values outside the accepted set, and an unknown option.
    const QStringList bad[] = {
        {"lanxu", "--server"},       {"lanxu", "--server", "ftp://host"}, {"lanxu", "--server", "not a url"},
        {"lanxu", "--device", "11"}, {"lanxu", "--devices", "fake"},      {"lanxu", "--devices"},
        {"lanxu", "--home"},         {"lanxu", "--screenshot"},           {"lanxu", "--bogus"},
    };
    for (const auto& arguments : bad) {
        // A fresh string for each case, so a message left by the case before cannot pass for this
        // one's.
        QString error;
        EXPECT_FALSE(LaunchOptions::parse(arguments, &error).has_value()) << qPrintable(arguments.join(' '));
        EXPECT_FALSE(error.isEmpty());
    }
}
