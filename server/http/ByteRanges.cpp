/*
 * Parses the header into specs first and fits them to the size only once all are well formed, so
 * one malformed piece drops the whole header. The result starts as Whole with no ranges, and each
 * early return relies on that; Partial is set last, when the ranges have passed every check.
 */
#include "ByteRanges.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace {

std::optional<qint64> digits(const QByteArray& text) {
    // Eighteen digits always fit a qint64, so toLongLong() cannot overflow; signs and inner spaces
    // are refused too.
    if (text.isEmpty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return text.toLongLong();
}

struct Spec {
    std::optional<qint64> first; // absent for a suffix range
    std::optional<qint64> last;  // absent for "first-"
};

std::optional<Spec> specOf(const QByteArray& text) {
    const qsizetype dash = text.indexOf('-');
    if (dash < 0) {
        return std::nullopt;
    }
    const QByteArray firstText = text.left(dash);
    const QByteArray lastText = text.mid(dash + 1);
    Spec spec;
    if (!firstText.isEmpty()) {
        spec.first = digits(firstText);
        if (!spec.first) {
            return std::nullopt;
        }
    }
    if (!lastText.isEmpty()) {
        spec.last = digits(lastText);
        if (!spec.last) {
            return std::nullopt;
        }
    }
    if (!spec.first && !spec.last) {
        return std::nullopt;
    }
    if (spec.first && spec.last && *spec.last < *spec.first) {
        return std::nullopt;
    }
    return spec;
}

} // namespace

ByteRanges ByteRanges::parse(const QByteArray& header, qint64 size) {
    ByteRanges result;
    const qsizetype equals = header.indexOf('=');
    if (equals < 0 || header.left(equals).trimmed().compare("bytes", Qt::CaseInsensitive) != 0) {
        return result;
    }
    std::vector<Spec> specs;
    for (const QByteArray& piece : header.mid(equals + 1).split(',')) {
        const QByteArray trimmed = piece.trimmed();
        if (trimmed.isEmpty()) {
            continue; // empty list elements are allowed
        }
        const auto spec = specOf(trimmed);
        if (!spec) {
            return result;
        }
        specs.push_back(*spec);
    }
    if (specs.empty()) {
        return result;
    }
    for (const Spec& spec : specs) {
        if (!spec.first) {
            // A suffix counts from the end: "-200" of 1000 bytes gives 800 to 999, "-5000" gives 0
            // to 999, and "-0" gives nothing.
            if (*spec.last > 0 && size > 0) {
                result.ranges.push_back({std::max<qint64>(0, size - *spec.last), size - 1});
            }
        } else if (*spec.first < size) {
            // An open or too large end is cut to the last byte: "900-2000" of 1000 bytes gives 900
            // to 999.
            result.ranges.push_back({*spec.first, std::min(spec.last.value_or(size - 1), size - 1)});
        }
    }
    if (result.ranges.empty()) {
        result.outcome = Outcome::Unsatisfiable;
        return result;
    }
    // Sorts a copy, since the ranges must stay in the order asked.
    std::vector<Range> sorted = result.ranges;
    std::sort(sorted.begin(), sorted.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    // Once sorted by start, any overlap shows between neighbours. Ends are inclusive, so 0-99 and
    // 100-199 only touch, while 0-100 and 100-199 overlap.
    const bool overlaps =
        std::adjacent_find(sorted.begin(), sorted.end(),
                           [](const Range& a, const Range& b) { return b.first <= a.last; }) != sorted.end();
    if (result.ranges.size() > kMaxRanges || overlaps) {
        result.ranges.clear();
        return result;
    }
    result.outcome = Outcome::Partial;
    return result;
}
