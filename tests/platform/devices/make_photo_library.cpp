// Writes the deterministic photo library the picker's tests, benchmark and demo use:
//   make_photo_library FOLDER [--extra N] [--denied]
#include "PhotoLibraryFixture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: make_photo_library FOLDER [--extra N] [--denied]\n");
        return 2;
    }
    photo_fixture::Options options;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--extra") && i + 1 < args.size()) {
            options.extraPictures = args[++i].toInt();
        } else if (args[i] == QLatin1String("--denied")) {
            options.authorization = QStringLiteral("denied");
        }
    }
    const auto written = photo_fixture::write(args.first(), options);
    std::printf("%lld assets in %s\n", static_cast<long long>(written.ids.size()), qPrintable(args.first()));
    return 0;
}
