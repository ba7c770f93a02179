// lanxu_glyph_outlines ASSETS_DIR: writes ASSETS_DIR/outlines/<glyph>.txt for every glyph of
// ASSETS_DIR/icons.json, shaped in this machine's icon font, and removes the outlines no entry
// names. Run by scripts/generate-glyph-outlines; the outlines are committed.
#include "GlyphOutline.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lanxu_glyph_outlines ASSETS_DIR\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    QFile table(assets.filePath(QStringLiteral("icons.json")));
    if (!table.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(table.fileName()));
        return 1;
    }
    // Entries may share a glyph, so the set gives one file for each distinct name.
    QSet<QString> glyphs;
    const QJsonObject icons = QJsonDocument::fromJson(table.readAll()).object();
    for (const QJsonValue& entry : icons) {
        const QString glyph = entry.toObject().value(QStringLiteral("glyph")).toString();
        if (!glyph.isEmpty()) {
            glyphs.insert(glyph);
        }
    }
    const QRawFont font = GlyphOutline::loadIconFont();
    // Stops before a file is removed or written, since shape() also accepts an invalid font and
    // would then lay the ligature out in the family as ordinary text.
    if (!font.isValid()) {
        std::fprintf(stderr, "the icon font's TrueType file is missing\n");
        return 1;
    }
    QDir outlines(assets.filePath(QStringLiteral("outlines")));
    outlines.mkpath(QStringLiteral("."));
    for (const QString& stale : outlines.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
        // Cutting the four characters of ".txt" turns "home.txt" into "home", and the file stays
        // while an entry has that glyph.
        if (!glyphs.contains(stale.chopped(4))) {
            outlines.remove(stale);
        }
    }
    for (const QString& glyph : glyphs) {
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure on
        // the way leaves the previous outline whole. The first failure ends the run; glyphs
        // committed before it keep their new files.
        QSaveFile file(outlines.filePath(glyph + QStringLiteral(".txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(GlyphOutline::shape(glyph, font).toText()) < 0 ||
            !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    std::printf("%lld outlines in %s\n", static_cast<long long>(glyphs.size()), qPrintable(outlines.path()));
    return 0;
}
