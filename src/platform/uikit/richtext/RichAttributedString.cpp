/*
 * Pairs a string with a sorted list of attribute runs and keeps the two in step through every
 * edit. Attribute changes clamp the range, split runs at both of its ends, alter the runs inside
 * and merge equal neighbours again. Text changes go through append or rebuild the value from
 * substrings. Between calls no run is empty and no two neighbours have equal attributes, which the
 * lookups rely on.
 */
#include "RichAttributedString.h"

#include <algorithm>

RichAttributedString::RichAttributedString(const QString& string, const TextAttributes& attributes)
    : m_string(string) {
    // An empty string gets no run, so its attributes are dropped rather than kept in a run of
    // length zero.
    if (!string.isEmpty()) {
        m_runs.push_back({{0, string.size()}, attributes});
    }
}

// The end is computed from the unclamped location, so a range that starts too early loses its
// outside part: with length 10, {-2, 5} becomes {0, 3} and {8, 5} becomes {8, 2}.
TextRange RichAttributedString::clamp(TextRange range) const {
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, length());
    const qsizetype end = std::clamp<qsizetype>(range.location + range.length, start, length());
    return {start, end - start};
}

TextAttributes RichAttributedString::attributesAt(qsizetype index, TextRange* effectiveRange) const {
    // Finds the first run ending after index, so with runs 0-3 and 3-7, index 3 gives the second.
    // A negative index would land on the first run, hence the separate test below.
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                      [](qsizetype i, const Run& r) { return i < r.range.end(); });
    if (run == m_runs.end() || index < 0) {
        if (effectiveRange) {
            *effectiveRange = {TextRange::kNotFound, 0};
        }
        return {};
    }
    if (effectiveRange) {
        *effectiveRange = run->range;
    }
    return run->attributes;
}

QVariant RichAttributedString::attribute(const QString& key, qsizetype index,
                                         TextRange* effectiveRange) const {
    TextRange runRange;
    const TextAttributes attributes = attributesAt(index, &runRange);
    if (!runRange.isFound()) {
        if (effectiveRange) {
            *effectiveRange = runRange;
        }
        return {};
    }
    const QVariant value = attributes.value(key);
    if (effectiveRange) {
        std::size_t at = 0;
        // Locations are unique because no run is empty, so this finds the very run attributesAt()
        // used.
        while (m_runs[at].range.location != runRange.location) {
            ++at;
        }
        std::size_t first = at;
        std::size_t last = at;
        // Neighbouring runs may differ only in other keys, so the range grows while this key's
        // value stays equal; absent values compare equal too.
        while (first > 0 && m_runs[first - 1].attributes.value(key) == value) {
            --first;
        }
        while (last + 1 < m_runs.size() && m_runs[last + 1].attributes.value(key) == value) {
            ++last;
        }
        *effectiveRange = {m_runs[first].range.location,
                           m_runs[last].range.end() - m_runs[first].range.location};
    }
    return value;
}

// Holds each range back until the value changes, so runs differing in other keys are reported as
// one. For range {2, 6} over runs 0-4 and 4-6 with value A and 6-10 with B, fn gets A at {2, 4},
// then B at {6, 2}. An empty range gives no call. fn must not change this string, since its runs
// are being iterated.
void RichAttributedString::enumerateAttribute(
    const QString& key, TextRange range, const std::function<void(const QVariant&, TextRange)>& fn) const {
    range = clamp(range);
    qsizetype start = range.location;
    QVariant current;
    bool open = false;
    for (const Run& run : m_runs) {
        const qsizetype from = std::max(run.range.location, range.location);
        const qsizetype to = std::min(run.range.end(), range.end());
        if (from >= to) {
            continue;
        }
        const QVariant value = run.attributes.value(key);
        if (open && value == current) {
            continue;
        }
        if (open) {
            fn(current, {start, from - start});
        }
        start = from;
        current = value;
        open = true;
    }
    // The last range has no later change to trigger it.
    if (open) {
        fn(current, {start, range.end() - start});
    }
}

std::size_t RichAttributedString::splitAt(qsizetype index) {
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        Run& run = m_runs[i];
        if (run.range.location == index) {
            return i;
        }
        if (run.range.contains(index)) {
            Run tail{{index, run.range.end() - index}, run.attributes};
            // Shorten the run before inserting, as the insertion may move the vector's storage and
            // leave the reference dangling. Splitting {0, 10} at 4 gives {0, 4} and {4, 6}.
            run.range.length = index - run.range.location;
            m_runs.insert(m_runs.begin() + qsizetype(i) + 1, tail);
            return i + 1;
        }
    }
    return m_runs.size();
}

void RichAttributedString::mergeRuns() {
    std::vector<Run> merged;
    merged.reserve(m_runs.size());
    for (Run& run : m_runs) {
        if (run.range.length == 0) {
            continue;
        }
        if (!merged.empty() && merged.back().attributes == run.attributes) {
            merged.back().range.length += run.range.length;
        } else {
            merged.push_back(std::move(run));
        }
    }
    m_runs = std::move(merged);
}

namespace {
// Skips runs that only partly overlap the range, so callers must split at both ends first.
template <typename Change>
void changeRuns(std::vector<RichAttributedString::Run>& runs, TextRange range, const Change& change) {
    for (RichAttributedString::Run& run : runs) {
        if (run.range.location >= range.location && run.range.end() <= range.end()) {
            change(run.attributes);
        }
    }
}
} // namespace

void RichAttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
    range = clamp(range);
    if (range.length == 0) {
        return;
    }
    splitAt(range.location);
    splitAt(range.end());
    // Replaces the whole map, so keys missing from the new attributes disappear.
    changeRuns(m_runs, range, [&](TextAttributes& a) { a = attributes; });
    mergeRuns();
}

void RichAttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
    range = clamp(range);
    if (range.length == 0 || attributes.isEmpty()) {
        return;
    }
    splitAt(range.location);
    splitAt(range.end());
    changeRuns(m_runs, range, [&](TextAttributes& a) { a.insert(attributes); });
    mergeRuns();
}

void RichAttributedString::addAttribute(const QString& key, const QVariant& value, TextRange range) {
    addAttributes({{key, value}}, range);
}

void RichAttributedString::removeAttribute(const QString& key, TextRange range) {
    range = clamp(range);
    if (range.length == 0) {
        return;
    }
    splitAt(range.location);
    splitAt(range.end());
    changeRuns(m_runs, range, [&](TextAttributes& a) { a.remove(key); });
    // Runs that differed only in the removed key are now equal and join up.
    mergeRuns();
}

void RichAttributedString::append(const RichAttributedString& other) {
    // Taken before the string grows: at length 5, an appended run {0, 3} becomes {5, 3}.
    const qsizetype offset = length();
    m_string += other.m_string;
    for (Run run : other.m_runs) {
        run.range.location += offset;
        m_runs.push_back(std::move(run));
    }
    mergeRuns();
}

void RichAttributedString::append(const QString& string, const TextAttributes& attributes) {
    append(RichAttributedString(string, attributes));
}

void RichAttributedString::replaceCharacters(TextRange range, const RichAttributedString& replacement) {
    range = clamp(range);
    // The result is built apart and assigned last, since the tail is still read from the old text.
    // The replacement keeps its own attributes and inherits none from the text it replaces.
    RichAttributedString result = attributedSubstring({0, range.location});
    result.append(replacement);
    result.append(attributedSubstring({range.end(), length() - range.end()}));
    *this = std::move(result);
}

void RichAttributedString::deleteCharacters(TextRange range) {
    replaceCharacters(range, {});
}

RichAttributedString RichAttributedString::attributedSubstring(TextRange range) const {
    range = clamp(range);
    RichAttributedString result;
    result.m_string = m_string.mid(range.location, range.length);
    for (const Run& run : m_runs) {
        const qsizetype from = std::max(run.range.location, range.location);
        const qsizetype to = std::min(run.range.end(), range.end());
        if (from < to) {
            // Locations become relative to the substring: range {2, 5} over runs 0-4 and 4-9 gives
            // {0, 2} and {2, 3}. Neighbours already differ, so no merge is needed.
            result.m_runs.push_back({{from - range.location, to - from}, run.attributes});
        }
    }
    return result;
}
