#include "FuzzEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// Runs the target's entry point once on every file of the folders or files given, in name order.
// A folder without a single input fails: a corpus that went missing must not pass as clean.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR_OR_FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const QFileInfo argument(QString::fromLocal8Bit(argv[i]));
        QStringList paths;
        if (argument.isDir()) {
            for (const QFileInfo& entry : QDir(argument.filePath()).entryInfoList(QDir::Files, QDir::Name)) {
                paths.append(entry.filePath());
            }
        } else if (argument.isFile()) {
            paths.append(argument.filePath());
        }
        if (paths.isEmpty()) {
            std::fprintf(stderr, "no input in %s\n", argv[i]);
            return 1;
        }
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = file.readAll();
            // Named before it runs: after a crash the last name printed is the input that did it.
            std::printf("%s\n", qPrintable(QFileInfo(path).fileName()));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                                   std::size_t(input.size()));
        }
        std::printf("replayed %lld inputs from %s\n", static_cast<long long>(paths.size()), argv[i]);
    }
    return 0;
}
