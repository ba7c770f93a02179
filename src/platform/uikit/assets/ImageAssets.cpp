/*
 * Turns a name into a picture and keeps it for the next request. image(), pixmap(), prefetch() and
 * contains() go through obtain(), which looks in the cache, takes a Recipe from the shared
 * AssetState under its mutex, draws with the mutex released, then locks again to store the result.
 * An SVG or PNG file comes first; otherwise the icon table's entry is drawn, its glyph outline
 * read from a kept file or shaped in the font. Helpers that take an AssetState expect the caller
 * to hold its mutex.
 */
#include "ImageAssets.h"

#include "Dispatch.h"
#include "GlyphOutline.h"
#include "Log.h"

#include <QColor>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// A ligature a kept outline may be named by (a file name of assets/outlines).
bool isOutlineName(const QString& ligature) {
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]+$"));
    return name.match(ligature).hasMatch();
}

struct AssetState {
    std::mutex mutex; // guards everything below
    QString root = QStringLiteral(":/lanxu");
    // Empty until the first lookup, and again after setRoot().
    std::optional<QJsonObject> table;
    // Holds pictures that were drawn; a name that gave a null image is tried again when next asked
    // for.
    QHash<QString, QImage> cache;
    // Keyed by ligature, not by image name, so entries that differ in size or colour share one
    // outline.
    QHash<QString, GlyphOutline> outlines;
    std::optional<QRawFont> iconFont; // loaded for the first ligature no kept outline has
    QSet<QString> missing;
    QStringList noted;
    bool noting = false;
    QSet<QString> drawing;                // names a thread is drawing outside the lock
    quint64 drawn = 0;                    // pictures drawn since the start, found or not
    std::condition_variable drawingEnded; // one of them is done
};

AssetState& state() {
    static AssetState s;
    return s;
}

// Reads icons.json once per root. A file that cannot be opened or parsed leaves an empty table,
// which is kept too, so the failure is not repeated at each lookup. The reference points into the
// state and ends with setRoot(), so use it only under the lock.
const QJsonObject& table(AssetState& s) {
    if (!s.table) {
        QFile file(s.root + QStringLiteral("/icons.json"));
        QJsonObject loaded;
        if (file.open(QIODevice::ReadOnly)) {
            QJsonParseError error{};
            loaded = QJsonDocument::fromJson(file.readAll(), &error).object();
            if (error.error != QJsonParseError::NoError) {
                logError(QStringLiteral("icons.json: %1").arg(error.errorString()));
            }
        }
        s.table = loaded;
    }
    return *s.table;
}

// Accepts [width, height] or one number for a square, with 24 for what is missing: [32] gives 32
// by 24, and no value at all gives 24 by 24.
QSizeF sizeOf(const QJsonValue& value) {
    if (value.isArray()) {
        const auto a = value.toArray();
        return {a.at(0).toDouble(24), a.at(1).toDouble(24)};
    }
    const double side = value.toDouble(24);
    return {side, side};
}

// A table entry, with the index of a sequence picture when the key is a "%d" pattern.
std::optional<std::pair<QJsonObject, int>> findEntry(const QJsonObject& icons, const QString& name) {
    // An exact key wins over a pattern and has index 0, so rotateStep adds nothing to it.
    if (icons.contains(name)) {
        return std::make_pair(icons.value(name).toObject(), 0);
    }
    // The first group is lazy, so the second takes all the digits at the end:
    // "icon_loading_progress_12" gives the key "icon_loading_progress_%d" and index 12.
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)(\\d+)$"));
    const auto match = trailingNumber.match(name);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString pattern = match.captured(1) + QStringLiteral("%d");
    if (!icons.contains(pattern)) {
        return std::nullopt;
    }
    const QJsonObject entry = icons.value(pattern).toObject();
    const int index = match.captured(2).toInt();
    const QJsonArray range = entry.value(QStringLiteral("range")).toArray();
    // Both ends belong to the range. An entry whose range does not have exactly two values accepts
    // any index.
    if (range.size() == 2 && (index < range.at(0).toInt() || index > range.at(1).toInt())) {
        return std::nullopt;
    }
    return std::make_pair(entry, index);
}

// A ligature that cannot be a file name here and a file that cannot be opened both give nothing
// silently; only a file with unusable text is logged. In each case outlineOf() shapes the glyph
// instead.
std::optional<GlyphOutline> keptOutline(const AssetState& s, const QString& ligature) {
    if (!isOutlineName(ligature)) {
        return std::nullopt;
    }
    QFile file(s.root + QStringLiteral("/outlines/") + ligature + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    auto outline = GlyphOutline::fromText(file.readAll());
    if (!outline) {
        logError(
            QStringLiteral("outlines/%1.txt cannot be read: the icon is shaped in the font").arg(ligature));
    }
    return outline;
}

// The reference points into the hash, which a later insert may rearrange, so recipeFor() copies
// the outline at once.
const GlyphOutline& outlineOf(AssetState& s, const QString& ligature) {
    auto it = s.outlines.constFind(ligature);
    if (it == s.outlines.constEnd()) {
        std::optional<GlyphOutline> outline = keptOutline(s, ligature);
        if (!outline) {
            // Loading is tried once: an invalid font is kept as well, and shape() then uses the
            // family.
            if (!s.iconFont) {
                s.iconFont = GlyphOutline::loadIconFont();
            }
            outline = GlyphOutline::shape(ligature, *s.iconFont);
        }
        it = s.outlines.insert(ligature, *outline);
    }
    return *it;
}

// Where drawText(bounds, Qt::AlignCenter, ligature) at the pixel size would put the glyphs.
void fillCentred(QPainter& painter, const GlyphOutline& outline, const QRectF& bounds, double pixelSize) {
    // At pixel size 24 the scale is 24 / 96 = 0.25. With bounds of 24 by 24, width 96, ascent 80
    // and descent 16, the pen lands at x = 12 - 12 = 0 and y = 12 - 12 + 20 = 20, the baseline of
    // the centred line.
    const double scale = pixelSize / GlyphOutline::kPixelSize;
    const QPointF pen(bounds.center().x() - outline.width * scale / 2,
                      bounds.center().y() - (outline.ascent + outline.descent) * scale / 2 +
                          outline.ascent * scale);
    painter.save();
    // Translating first keeps the pen position in the bounds' units; after scale() it would be
    // shrunk as well.
    painter.translate(pen);
    painter.scale(scale, scale);
    painter.fillPath(outline.path, painter.pen().color());
    painter.restore();
}

QImage drawGlyph(const QJsonObject& entry, int sequenceIndex, const GlyphOutline* outline) {
    const QSizeF size = sizeOf(entry.value(QStringLiteral("size")));
    QImage image((size * ImageAssets::kPixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Set before the painter is made, so that it works in points: a 24 by 24 entry has 48 by 48
    // pixels but is painted with coordinates from 0 to 24.
    image.setDevicePixelRatio(ImageAssets::kPixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF(0, 0), size);

    const QString background = entry.value(QStringLiteral("background")).toString();
    if (!background.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(background));
        const QString shape = entry.value(QStringLiteral("shape")).toString();
        if (shape == QLatin1String("circle")) {
            painter.drawEllipse(bounds);
        } else if (shape == QLatin1String("rounded")) {
            // Without a radius the corners take a fifth of the shorter side: 6 for a picture of 40
            // by 30.
            const double radius =
                entry.value(QStringLiteral("radius")).toDouble(std::min(size.width(), size.height()) / 5);
            painter.drawRoundedRect(bounds, radius, radius);
        } else {
            painter.drawRect(bounds);
        }
    }

    if (outline) {
        const int pixelSize =
            int(entry.value(QStringLiteral("glyphSize")).toDouble(std::min(size.width(), size.height())));
        painter.setPen(QColor(entry.value(QStringLiteral("color")).toString(QStringLiteral("#1C1919"))));
        // Each picture of a sequence is turned one step further: with rotate 0 and rotateStep 30,
        // index 3 is turned by 90 degrees.
        const double rotation = entry.value(QStringLiteral("rotate")).toDouble(0) +
                                entry.value(QStringLiteral("rotateStep")).toDouble(0) * sequenceIndex;
        if (rotation != 0) {
            // The painter turns about its origin, so the centre is moved there and back; otherwise
            // the glyph would swing out of the picture.
            painter.translate(bounds.center());
            painter.rotate(rotation);
            painter.translate(-bounds.center());
        }
        fillCentred(painter, *outline, bounds, pixelSize);
    }
    return image;
}

QImage loadPicture(const QString& root, const QString& name) {
    const QString svgPath = root + QStringLiteral("/images/") + name + QStringLiteral(".svg");
    if (QFile::exists(svgPath)) {
        // Through Qt's SVG image plugin, which loads Qt Svg with the first picture instead of at
        // start (a launch's pictures are drawn on a worker).
        QImageReader reader(svgPath, "svg");
        // The size is doubled before reading so that the SVG is rendered at full detail, not
        // enlarged from pixels afterwards.
        reader.setScaledSize(reader.size() * ImageAssets::kPixelRatio);
        QImage image = reader.read();
        // The PNG is not tried after a failed SVG, but draw() can still fall back to the table
        // entry.
        if (image.isNull()) {
            logError(QStringLiteral("images/%1.svg cannot be drawn: %2").arg(name, reader.errorString()));
            return {};
        }
        image.setDevicePixelRatio(ImageAssets::kPixelRatio);
        return image;
    }
    const QString pngPath = root + QStringLiteral("/images/") + name + QStringLiteral(".png");
    if (QFile::exists(pngPath)) {
        QImage image(pngPath);
        // The file's pixels are taken to be at double density already: a PNG 48 pixels wide shows
        // as 24 points.
        image.setDevicePixelRatio(ImageAssets::kPixelRatio);
        return image;
    }
    return {};
}

void note(AssetState& s, const QString& name) {
    if (!s.noting) {
        return;
    }
    // There is no signal from the gate here: noting ends at the first request after it opens, or
    // at the first one once the list is full. Names already noted stay for takeNotedNames().
    if (!dispatch::isFirstFrameGateHeld() || s.noted.size() == ImageAssets::kMostNotedNames) {
        s.noting = false;
    } else if (!s.noted.contains(name)) {
        s.noted.append(name);
    }
}

// Names become part of a file path in loadPicture(), so an empty name, or one with a slash or two
// dots in a row, is refused.
bool isSafeName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."));
}

// What drawing a name needs of the state, taken under the lock so that the drawing need not be.
struct Recipe {
    QString root;
    std::optional<std::pair<QJsonObject, int>> entry;
    // A copy, because another thread may change the state's hash while this one draws.
    std::optional<GlyphOutline> outline;
};

// The outline is looked up even when a picture file will be used, since the files are only checked
// later, in draw().
Recipe recipeFor(AssetState& s, const QString& name) {
    Recipe recipe{s.root, findEntry(table(s), name), std::nullopt};
    if (recipe.entry) {
        const QString glyph = recipe.entry->first.value(QStringLiteral("glyph")).toString();
        if (!glyph.isEmpty()) {
            recipe.outline = outlineOf(s, glyph);
        }
    }
    return recipe;
}

// The entry also stands in for a picture file that fails to load. An entry without a glyph still
// gives its background, or a transparent picture.
QImage draw(const Recipe& recipe, const QString& name) {
    QImage image = loadPicture(recipe.root, name);
    if (image.isNull() && recipe.entry) {
        image =
            drawGlyph(recipe.entry->first, recipe.entry->second, recipe.outline ? &*recipe.outline : nullptr);
    }
    return image;
}

// The picture of the name from the cache, or drawn and cached; null when there is none. Drawn
// outside the lock, so a thread asking for another picture meanwhile does not wait for this one;
// a thread asking for the same one waits for it instead of drawing it twice.
QImage obtain(AssetState& s, std::unique_lock<std::mutex>& lock, const QString& name) {
    // Both conditions are checked again after each wait, as a wake-up may be for another name. If
    // the other thread found nothing, the name is in neither set and this thread tries it itself.
    for (;;) {
        if (auto it = s.cache.constFind(name); it != s.cache.constEnd()) {
            return *it;
        }
        if (!s.drawing.contains(name)) {
            break;
        }
        s.drawingEnded.wait(lock);
    }
    if (!isSafeName(name)) {
        return {};
    }
    const Recipe recipe = recipeFor(s, name);
    // Entered before the lock is released, so that a second request for the name sees it and
    // waits.
    s.drawing.insert(name);
    ++s.drawn;
    lock.unlock();
    const QImage image = draw(recipe, name);
    lock.lock();
    // Waiters cannot go on until this thread releases the lock, so they find the picture already
    // in the cache below.
    s.drawing.remove(name);
    s.drawingEnded.notify_all();
    // Not kept when the root changed meanwhile: the picture is of the old assets.
    if (!image.isNull() && s.root == recipe.root) {
        s.cache.insert(name, image);
    }
    return image;
}

} // namespace

QImage ImageAssets::image(const QString& name) {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    // Before obtain(), so that names answered from the cache are noted as well.
    note(s, name);
    const QImage image = obtain(s, lock, name);
    if (image.isNull()) {
        // Logged once per name until the missing names are cleared; a refused name is recorded
        // without a log line.
        if (isSafeName(name) && !s.missing.contains(name)) {
            logError(QStringLiteral("no image named \"%1\"").arg(name));
        }
        s.missing.insert(name);
    }
    return image;
}

// Calls obtain() directly, so these names are neither noted nor recorded as missing. The lock is
// released during each drawing, and other threads can ask for pictures in between.
void ImageAssets::prefetch(const QStringList& names) {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    for (const QString& name : names) {
        (void)obtain(s, lock, name);
    }
}

quint64 ImageAssets::drawnCount() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.drawn;
}

void ImageAssets::noteNamesBeforeFirstFrame() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.noted.clear();
    s.noting = true;
}

QStringList ImageAssets::takeNotedNames() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.noting = false;
    // The list is left empty, so a second call returns nothing until noting starts again.
    return std::exchange(s.noted, {});
}

QPixmap ImageAssets::pixmap(const QString& name) {
    const QImage img = image(name);
    return img.isNull() ? QPixmap() : QPixmap::fromImage(img);
}

bool ImageAssets::contains(const QString& name) {
    auto& s = state();
    std::unique_lock lock(s.mutex);
    // Drawn and kept as image() would: callers that find a picture ask for it next.
    return !obtain(s, lock, name).isNull() || (isSafeName(name) && findEntry(table(s), name).has_value());
}

QStringList ImageAssets::missingNames() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    QStringList names(s.missing.begin(), s.missing.end());
    // A QSet has no fixed order; sorting makes the result repeatable.
    names.sort();
    return names;
}

void ImageAssets::resetMissingNames() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.missing.clear();
}

// Drops all that came from the old root. The icon font stays, as it is not loaded from the root,
// and a drawing still under way is kept out of the cache by obtain()'s comparison of roots.
void ImageAssets::setRoot(const QString& root) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.root = root;
    s.table.reset();
    s.cache.clear();
    s.outlines.clear();
    s.missing.clear();
}

QString ImageAssets::root() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.root;
}
