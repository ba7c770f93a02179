#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include "DeviceSources.h"

#include <optional>

// The client's command line: --server URL, --home DIR, --device x|8, --devices real|synthetic,
// --offscreen, --screenshot FILE, --first-frame.
struct LaunchOptions {
    QUrl server;  // empty: start the platform server in-process
    QString home; // empty: $LANXU_HOME or the platform's app data folder
    QString device = QStringLiteral("x");
    std::optional<DeviceSourceKind> devices; // unset: the "devices" setting, else the real ones
    bool offscreen = false;
    QString screenshot; // rewritten with the window every second when set
    // Prints "first frame N ms" once the signed-in tab bar's first frame is painted, then quits
    // (start-up measurements).
    bool firstFrame = false;
    // --help or -h: the caller prints helpText() and ends with success; nothing starts.
    bool help = false;

    // Parses argv (without running a QCoreApplication); nullopt with a message on bad input.
    static std::optional<LaunchOptions> parse(const QStringList& arguments, QString* error);
    // One line, for a refused command line.
    [[nodiscard]] static QString usage();
    // The usage line and what each option does (--help).
    [[nodiscard]] static QString helpText();
};
