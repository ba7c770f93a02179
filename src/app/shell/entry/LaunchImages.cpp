/*
 * Carries a list of picture names from one launch to the next: prepareInBackground() prefetches
 * the names the file holds, and keep() writes back those noted in this launch. The file is UTF-8
 * text with one name a line.
 */
#include "LaunchImages.h"

#include "Dispatch.h"
#include "ImageAssets.h"
#include "Log.h"
#include "Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 kMostBytes = 16 * 1024;

QStringList read(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The extra byte lets parse() tell a file that just fits from a longer one: 16384 bytes are
    // parsed, 16385 give an empty list.
    return LaunchImages::parse(input.read(kMostBytes + 1));
}

} // namespace

QStringList LaunchImages::parse(const QByteArray& text) {
    if (text.size() > kMostBytes) {
        return {};
    }
    QStringList names;
    for (const QByteArray& line : text.split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
        if (names.size() == kMostNames) {
            break;
        }
    }
    return names;
}

void LaunchImages::prepareInBackground(const QString& file) {
    ImageAssets::noteNamesBeforeFirstFrame();
    dispatch::globalAsync([file] { ImageAssets::prefetch(read(file)); });
}

void LaunchImages::keep(const QString& file) {
    QStringList names = ImageAssets::takeNotedNames();
    if (names.size() > kMostNames) {
        names.resize(kMostNames);
    }
    dispatch::globalAsync([file, names] {
        // With nothing noted the earlier list stays, and an unchanged one is not rewritten.
        if (names.isEmpty() || names == read(file)) {
            return;
        }
        Paths::ensureDir(QFileInfo(file).absolutePath());
        // QSaveFile replaces the file only at commit(), so a failed write leaves the earlier list
        // whole.
        QSaveFile output(file);
        if (!output.open(QIODevice::WriteOnly) || output.write(names.join(QLatin1Char('\n')).toUtf8()) < 0 ||
            !output.commit()) {
            logError(QStringLiteral("the launch's pictures cannot be kept in %1: %2")
                         .arg(file, output.errorString()));
        }
    });
}
