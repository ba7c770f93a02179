// A client reading the user's photo folders, for tests that end it while a folder keeps the
// reading waiting: reads the Pictures and Videos folders of the home ($HOME) on a worker as the
// picker does, says "reading" once it began, and quits as a closed window does when its input
// says "q" or ends.
#include "DeviceSources.h"
#include "PhotoLibrary.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    DeviceSources::setKind(DeviceSourceKind::Real);
    (void)PhotoLibrary::shared().fetchAllAssets({}); // starts the reading
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char said = 0;
        if (::read(STDIN_FILENO, &said, 1) <= 0 || said == 'q') {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("reading\n");
    std::fflush(stdout);
    return app.exec();
}
