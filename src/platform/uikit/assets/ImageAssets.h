#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Images by the names screens ask for ("icon_nav_back_normal"). A name is found, in order, as a
// drawn picture (images/<name>.svg or .png in the app's assets) or as an entry of the icon
// table (icons.json: a Material Icons glyph with colour, size and an optional background). A
// table key may hold "%d" with a range, for picture sequences ("icon_loading_progress_%d").
// Unknown names give a null image and are remembered, so tests can fail on them.
class ImageAssets {
public:
    // Thread-safe; cached per name.
    [[nodiscard]] static QImage image(const QString& name);
    // Main thread only.
    [[nodiscard]] static QPixmap pixmap(const QString& name);
    [[nodiscard]] static bool contains(const QString& name);

    // Draws the pictures of these names into the cache (on the calling thread), so that asking
    // for them later costs nothing. Names that are not found are skipped without a word: a list
    // kept by an older version may name pictures since removed.
    static void prefetch(const QStringList& names);
    // How many pictures have been drawn since the start (asked for and not found in the cache):
    // a screen whose pictures were prefetched draws none.
    [[nodiscard]] static quint64 drawnCount();
    // From now until the first frame (dispatch's gate opens) notes the names asked for, each
    // once, in the order first asked; at most kMostNotedNames.
    static void noteNamesBeforeFirstFrame();
    // The names noted; noting stops.
    [[nodiscard]] static QStringList takeNotedNames();
    static constexpr int kMostNotedNames = 256;

    // Names asked for that no picture or table entry has, since the last reset.
    [[nodiscard]] static QStringList missingNames();
    static void resetMissingNames();

    // Where the assets are read from: the app's compiled-in resources by default.
    static void setRoot(const QString& root);
    [[nodiscard]] static QString root();

    // Pictures are drawn at this many pixels per point, so they stay sharp when scaled.
    static constexpr double kPixelRatio = 2.0;
};
