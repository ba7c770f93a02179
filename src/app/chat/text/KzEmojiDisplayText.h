#pragma once

#include "KzEmojiLinkDetector.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <memory>

// A text as the emoji label shows it, worked out from plain characters once and independent of
// any font: known face codes replaced by one object replacement character each, and the links
// found in the result (so positions are positions in what is shown, and a face code never
// becomes a link).
struct KzEmojiDisplayText {
    struct Face {
        qsizetype position = 0;     // of its replacement character in string
        QString name;               // the face's image name
        qsizetype sourceStart = 0;  // the code it replaces, in the source text
        qsizetype sourceLength = 0; // the replaced part (a prefix of the code when only that is known)
    };

    QString string;
    QList<Face> faces;
    QList<KzEmojiLink> links;
};

// What the display depends on besides the characters.
struct KzEmojiDisplayOptions {
    bool disableEmoji = false;
    bool threeCommon = true;     // URLs, e-mail addresses, phone numbers
    bool atAndPoundSign = false; // @-mentions and #topics#
    // A label's own emoji set: its code pattern and dictionary (no dictionary: no code is found).
    std::shared_ptr<const QRegularExpression> customPattern;
    std::shared_ptr<const QHash<QString, QString>> customDictionary;
    // Another face list for the default pattern (the shipped one when absent).
    std::shared_ptr<const QHash<QString, QString>> faceDictionary;

    [[nodiscard]] QString cacheKey() const;
};

class KzEmojiDisplayTextBuilder {
public:
    [[nodiscard]] static KzEmojiDisplayText build(const QString& text, const KzEmojiDisplayOptions& options);
    // The built-in code pattern: a name of letters, digits and CJK characters in brackets.
    [[nodiscard]] static const QRegularExpression& defaultEmojiPattern();

    // With the default pattern a code that is no key is tried by its first 3 to 10 characters.
    static constexpr int kShortestPrefix = 3;
    static constexpr int kLongestPrefix = 10;
};
