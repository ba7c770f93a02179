// A client that holds a document conversion, for a test that kills it outright: converts the
// file (argument 1) with the converter on PATH, keeping its PDFs and profile in the folder
// (argument 3), writes the child's process id to the file (argument 2) once it runs, and waits.
#include "OfficeDocumentConverter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        return 2;
    }
    OfficeDocumentConverter converter;
    converter.setCacheDirectory(QString::fromLocal8Bit(argv[3]));
    converter.convert(QString::fromLocal8Bit(argv[1]),
                      [](const OfficeDocumentConverter::Result&) { ::_exit(3); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (converter.childProcessId() > 0) {
            QFile pid(QString::fromLocal8Bit(argv[2]));
            if (pid.open(QIODevice::WriteOnly)) {
                pid.write(QByteArray::number(converter.childProcessId()));
            }
            poll.stop();
        }
    });
    poll.start(20);
    return app.exec();
}
