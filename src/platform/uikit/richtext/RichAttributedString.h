#pragma once

#include "RichTextTypes.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

using TextAttributes = QMap<QString, QVariant>;

// Text whose ranges carry attributes (keys of TextAttribute), kept as contiguous runs of equal
// attributes that cover the whole string. A value: copies are independent.
class RichAttributedString {
public:
    struct Run {
        TextRange range;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    RichAttributedString() = default;
    explicit RichAttributedString(const QString& string, const TextAttributes& attributes = {});

    [[nodiscard]] const QString& string() const { return m_string; }
    [[nodiscard]] qsizetype length() const { return m_string.size(); }
    [[nodiscard]] bool isEmpty() const { return m_string.isEmpty(); }
    [[nodiscard]] const std::vector<Run>& runs() const { return m_runs; }

    // The attributes at index and, when asked, the whole run that carries them.
    [[nodiscard]] TextAttributes attributesAt(qsizetype index, TextRange* effectiveRange = nullptr) const;
    // One attribute at index (invalid when absent); effectiveRange is the longest range around
    // index with the same value.
    [[nodiscard]] QVariant attribute(const QString& key, qsizetype index,
                                     TextRange* effectiveRange = nullptr) const;
    // Calls fn for each maximal range within range where key has one value (absent values included).
    void enumerateAttribute(const QString& key, TextRange range,
                            const std::function<void(const QVariant& value, TextRange range)>& fn) const;

    void setAttributes(const TextAttributes& attributes, TextRange range);
    // Adds or replaces these keys over the range, leaving other keys alone.
    void addAttributes(const TextAttributes& attributes, TextRange range);
    void addAttribute(const QString& key, const QVariant& value, TextRange range);
    void removeAttribute(const QString& key, TextRange range);

    void append(const RichAttributedString& other);
    void append(const QString& string, const TextAttributes& attributes = {});
    void replaceCharacters(TextRange range, const RichAttributedString& replacement);
    void deleteCharacters(TextRange range);
    [[nodiscard]] RichAttributedString attributedSubstring(TextRange range) const;
    [[nodiscard]] TextRange fullRange() const { return {0, length()}; }

    friend bool operator==(const RichAttributedString&, const RichAttributedString&) = default;

private:
    // Splits the run containing index so that a run starts there; returns that run's position.
    std::size_t splitAt(qsizetype index);
    void mergeRuns();
    [[nodiscard]] TextRange clamp(TextRange range) const;

    QString m_string;
    std::vector<Run> m_runs;
};
Q_DECLARE_METATYPE(RichAttributedString)
