/*
 * Turns the command line into a running PlatformServer and each way of failing into an exit code:
 * 2 for a bad seed or port value, 1 for a server that cannot start, cannot listen or meets damaged
 * data later. Both values are checked before the server is constructed, so a mistyped one ends the
 * program before a data folder is handed over. Failures are told on stderr, the address on stdout.
 */
#include "PlatformServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanxu-server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The local Lanxutong platform server."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on (0: any free)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"),
        QStringLiteral("Folder the data and uploaded files are kept in across restarts "
                       "(a temporary one when absent)."),
        QStringLiteral("DIR"));
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("Initial data of a new data folder: demo or empty."),
                                        QStringLiteral("demo|empty"), QStringLiteral("demo"));
    parser.addOptions({portOption, dataOption, seedOption});
    // Ends the program by itself for --help and for an unknown option; nothing below runs then.
    parser.process(app);

    PlatformServer::Options options;
    options.seed = parser.value(seedOption);
    options.dataDir = parser.value(dataOption);
    options.demoNotices = true;
    if (options.seed != QLatin1String("demo") && options.seed != QLatin1String("empty")) {
        std::fprintf(stderr, "lanxu-server: unknown seed \"%s\" (demo or empty)\n", qPrintable(options.seed));
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    // 65536 parses as a uint, so portOk alone would let it through, and quint16(port) below would
    // wrap it to 0, which asks for any free port.
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "lanxu-server: bad port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    const auto tellDamaged = [] {
        std::fprintf(stderr, "lanxu-server: move the data folder aside to start afresh\n");
    };
    PlatformServer server(options);
    if (!server.seeded()) {
        std::fprintf(stderr, "lanxu-server: %s\n", qPrintable(server.seedError()));
        if (server.startFault() == DataFault::Damaged) {
            tellDamaged();
        }
        if (server.startFault() == DataFault::NoLocks) {
            std::fprintf(stderr,
                         "lanxu-server: without locks no server can keep a second one off its folder; "
                         "give --data a folder on a file system that takes them\n");
        }
        return 1;
    }
    // Damage met later ends the server as damage met at the start does: what it would answer
    // from then on is refusals.
    QObject::connect(&server, &PlatformServer::dataDamaged, &app, [&tellDamaged](const QString& reason) {
        std::fprintf(stderr, "lanxu-server: %s\n", qPrintable(reason));
        tellDamaged();
        // Makes app.exec() return 1, so main returns and the server is destroyed in the ordinary
        // way.
        QCoreApplication::exit(1);
    });
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "lanxu-server: cannot listen on port %u\n", port);
        return 1;
    }
    // The port is asked of the server, since with --port 0 the option does not tell which one was
    // taken.
    std::printf("listening http://127.0.0.1:%u\n", server.port());
    // Stdout is usually block-buffered when it is a pipe, so a program waiting for this line could
    // otherwise wait as long as the loop runs.
    std::fflush(stdout);
    return app.exec();
}
