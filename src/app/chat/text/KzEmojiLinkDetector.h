#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <optional>

// The kinds of link the emoji label finds, in the order it looks for them.
enum class KzEmojiLabelLinkType : quint64 { URL = 0, Email = 1, PhoneNumber = 2, At = 3, PoundSign = 4 };

// One link found in shown text: where it lies and what it says.
struct KzEmojiLink {
    KzEmojiLabelLinkType type = KzEmojiLabelLinkType::URL;
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;

    // What the link carries to a tap: the type's tag, then the text ("url->https://...").
    [[nodiscard]] QString replacementString() const;
    friend bool operator==(const KzEmojiLink&, const KzEmojiLink&) = default;
};

// Finds web addresses, e-mail addresses and phone numbers (unless threeCommon is off) and
// @-mentions and #topics# (when atAndPoundSign is on). Each kind runs over the whole text in
// type order; a match that shares a character with one already taken, of any kind, is dropped,
// so a URL whose path holds an e-mail-like part stays one URL. Phone numbers are whole runs of
// digits only: digits inside a longer number (an order number) are never a phone link.
// Thread-safe.
class KzEmojiLinkDetector {
public:
    [[nodiscard]] static QList<KzEmojiLink> detect(const QString& text, bool threeCommon,
                                                   bool atAndPoundSign);

    [[nodiscard]] static const QRegularExpression& pattern(KzEmojiLabelLinkType type);
    [[nodiscard]] static QString tag(KzEmojiLabelLinkType type);
    // The address a found URL opens: one written without a scheme ("www.…") as https.
    [[nodiscard]] static QString webAddress(const QString& link);
    // The type and the link text of a replacement string; nothing when no tag begins it.
    [[nodiscard]] static std::optional<std::pair<KzEmojiLabelLinkType, QString>>
    parseReplacementString(const QString& replacement);

    static constexpr int kTypeCount = 5;
};
