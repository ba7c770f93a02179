/*
 * Walks the command line once and fills a LaunchOptions, or stops at the first argument it cannot
 * take and returns nullopt with a message. Each argument is first split at an equals sign, then
 * matched against the options; those that need a value draw it through one shared helper, which
 * knows both spellings. An option given twice keeps its last value. The unknown-option message and
 * the help text both build on usage(), so a new option belongs in the comparisons, in usage() and
 * in helpText().
 */
#include "LaunchOptions.h"

#include <utility>

std::optional<LaunchOptions> LaunchOptions::parse(const QStringList& arguments, QString* error) {
    LaunchOptions options;
    // The caller may pass no error pointer; the text is then dropped and nullopt alone tells of
    // the failure.
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return std::nullopt;
    };
    for (int i = 1; i < arguments.size(); ++i) {
        QString arg = arguments.at(i);
        // "--device=8" is "--device 8", as GNU programs take it.
        std::optional<QString> attached;
        // The name needs at least one character after the dashes: "--=x" has its equals sign at
        // index 2, stays whole and ends as an unknown option.
        if (const qsizetype equals = arg.indexOf(QLatin1Char('='));
            arg.startsWith(QLatin1String("--")) && equals > 2) {
            attached = arg.mid(equals + 1);
            arg.truncate(equals);
        }
        // Prefers the attached value and clears it, so that one still set after the comparisons
        // marks an option that takes none. Otherwise it steps i onto the next argument, which the
        // loop then does not read as an option. "--home=" succeeds with an empty text, hence the
        // isEmpty checks of its callers.
        auto takeValue = [&](QString* out) {
            if (attached) {
                *out = *std::exchange(attached, std::nullopt);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                return false;
            }
            *out = arguments.at(++i);
            return true;
        };
        QString value;
        if (arg == QLatin1String("--offscreen")) {
            options.offscreen = true;
        } else if (arg == QLatin1String("--first-frame")) {
            options.firstFrame = true;
        } else if (arg == QLatin1String("--server")) {
            if (!takeValue(&value)) {
                return fail(QStringLiteral("--server needs a URL"));
            }
            const QUrl url(value);
            if (!url.isValid() ||
                (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
                url.host().isEmpty()) {
                return fail(QStringLiteral("--server needs an http(s) URL, got \"%1\"").arg(value));
            }
            options.server = url;
        } else if (arg == QLatin1String("--home")) {
            if (!takeValue(&options.home) || options.home.isEmpty()) {
                return fail(QStringLiteral("--home needs a folder"));
            }
        } else if (arg == QLatin1String("--device")) {
            if (!takeValue(&value) || (value != QLatin1String("x") && value != QLatin1String("8"))) {
                return fail(QStringLiteral("--device is x or 8"));
            }
            options.device = value;
        } else if (arg == QLatin1String("--devices")) {
            // The assignment is part of the test: a word DeviceSources does not know leaves the
            // optional unset, which counts as false.
            if (!takeValue(&value) || !(options.devices = DeviceSources::parse(value))) {
                return fail(QStringLiteral("--devices is real or synthetic"));
            }
        } else if (arg == QLatin1String("--screenshot")) {
            if (!takeValue(&options.screenshot) || options.screenshot.isEmpty()) {
                return fail(QStringLiteral("--screenshot needs a file"));
            }
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg.startsWith(QLatin1String("-platform")) || arg.startsWith(QLatin1String("-qwindow"))) {
            ++i; // Qt's own options take a value
        } else {
            return fail(QStringLiteral("unknown option \"%1\"\n%2").arg(arg, usage()));
        }
        // "--offscreen=1" ends here: its branch never called takeValue, so the "1" is still
        // attached.
        if (attached) {
            return fail(QStringLiteral("%1 takes no value").arg(arg));
        }
    }
    return options;
}

QString LaunchOptions::usage() {
    return QStringLiteral("usage: lanxu [--server http://HOST:PORT] [--home DIR] [--device x|8] "
                          "[--devices real|synthetic] [--offscreen] [--screenshot FILE] [--first-frame]");
}

QString LaunchOptions::helpText() {
    return usage() +
           QStringLiteral(
               "\n\n"
               "The 澜序通 client. Without --server it starts a platform server of its own, with the\n"
               "demo data, whose data stay in the home.\n\n"
               "  --server URL        use the platform server at URL (http or https) instead\n"
               "  --home DIR          the folder for everything the client writes (else $LANXU_HOME,\n"
               "                      else the system's application data folder); one client a home\n"
               "  --device x|8        the notched 375 x 812 screen (x, the default) or the 375 x 667 one\n"
               "  --devices real|synthetic\n"
               "                      the machine's camera, microphone, pictures, position and desktop\n"
               "                      handlers (real, the default), or the stand-ins\n"
               "  --offscreen         no window on a display\n"
               "  --screenshot FILE   rewrite FILE with a picture of the window every second\n"
               "  --first-frame       print \"first frame N ms\" once the signed-in tabs are painted, then "
               "quit\n"
               "  -h, --help          print this and quit\n");
}
