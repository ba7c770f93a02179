#pragma once

#include <QByteArray>

#include <vector>

// What a Range header asks of a representation of a given size, read as RFC 9110 says: a unit
// other than "bytes" or a malformed header is ignored (the whole file is served); ranges that
// all start past the end are unsatisfiable (416). Overlapping ranges or more than kMaxRanges are
// answered with the whole file too, so that a small request cannot ask for many copies.
struct ByteRanges {
    static constexpr size_t kMaxRanges = 8;

    struct Range {
        qint64 first = 0;
        qint64 last = 0; // inclusive
        [[nodiscard]] qint64 length() const { return last - first + 1; }
    };
    enum class Outcome { Whole, Partial, Unsatisfiable };

    Outcome outcome = Outcome::Whole;
    std::vector<Range> ranges; // when Partial, in the order asked

    static ByteRanges parse(const QByteArray& header, qint64 size);
};
