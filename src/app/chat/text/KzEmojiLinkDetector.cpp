/*
 * Runs one regular expression per link kind over the text, earlier kinds claiming their characters
 * before later ones. The enum value of a kind is also its index in the tag table and the pattern
 * table, so the three must keep the same order. A link's tag and text are joined into one string
 * for the tap, and parseReplacementString splits that string by the same tags.
 */
#include "KzEmojiLinkDetector.h"

#include <array>

namespace {

constexpr auto kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

const std::array<QString, KzEmojiLinkDetector::kTypeCount> kTags = {
    QStringLiteral("url->"), QStringLiteral("email->"), QStringLiteral("phoneNumber->"),
    QStringLiteral("at->"), QStringLiteral("poundSign->")};

const std::array<QRegularExpression, KzEmojiLinkDetector::kTypeCount>& patterns() {
    // Compiled once, on the first call, and shared by later ones; the language makes that first
    // initialisation thread-safe.
    static const std::array<QRegularExpression, KzEmojiLinkDetector::kTypeCount> compiled = {
        QRegularExpression(
            QStringLiteral(
                R"((\bhttps?://[a-zA-Z0-9\-.]+(?::(\d+))?(?:(?:/[a-zA-Z0-9\-._?,'+\&%$=~*!():@\\]*)+)?))"
                // A top-level domain is read whole, however long ("www.lanxu.example").
                R"(|((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>,]*)?))"
                R"(|(www\.[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>,]*)?))"),
            kOptions),
        QRegularExpression(QStringLiteral(R"([A-Z0-9a-z\._%+-]+@([A-Za-z0-9-]+\.)+[A-Za-z]{2,4})"), kOptions),
        // The written forms of a phone number, each only as a whole run of digits.
        QRegularExpression(
            QStringLiteral(R"((?<!\d)(?:\d{4}-\d{8}|\d{3}-\d{4}-\d{4}|\d{3} \d{4} \d{4}|\d{4}-\d{7})"
                           R"(|\d{3}-\d{8}|\d{3}-\d{7}|1+[34578]+\d{9})(?!\d))"),
            kOptions),
        QRegularExpression(QStringLiteral(R"(@[\x{4e00}-\x{9fa5}\w\-]+)"), kOptions),
        QRegularExpression(QStringLiteral(R"(#([\x{4e00}-\x{9fa5}\w\-]+)#)"), kOptions),
    };
    return compiled;
}

bool overlapsAny(const QList<KzEmojiLink>& taken, qsizetype start, qsizetype length) {
    for (const KzEmojiLink& link : taken) {
        // Ranges are half-open, so links may touch: with 0 to 5 taken, a match starting at 5 is
        // kept and one starting at 4 is not.
        if (start < link.start + link.length && link.start < start + length) {
            return true;
        }
    }
    return false;
}

} // namespace

QString KzEmojiLink::replacementString() const {
    return KzEmojiLinkDetector::tag(type) + text;
}

const QRegularExpression& KzEmojiLinkDetector::pattern(KzEmojiLabelLinkType type) {
    return patterns().at(size_t(type));
}

QString KzEmojiLinkDetector::tag(KzEmojiLabelLinkType type) {
    return kTags.at(size_t(type));
}

QString KzEmojiLinkDetector::webAddress(const QString& link) {
    return link.contains(QStringLiteral("://")) ? link : QStringLiteral("https://") + link;
}

std::optional<std::pair<KzEmojiLabelLinkType, QString>>
KzEmojiLinkDetector::parseReplacementString(const QString& replacement) {
    for (size_t i = 0; i < kTags.size(); ++i) {
        // No tag is the beginning of another, so at most one can match. "at->@Ann" gives At and
        // "@Ann".
        if (replacement.startsWith(kTags.at(i))) {
            return std::pair{KzEmojiLabelLinkType(i), replacement.mid(kTags.at(i).size())};
        }
    }
    return std::nullopt;
}

QList<KzEmojiLink> KzEmojiLinkDetector::detect(const QString& text, bool threeCommon, bool atAndPoundSign) {
    QList<KzEmojiLink> links;
    if (text.isEmpty()) {
        return links;
    }
    for (int i = 0; i < kTypeCount; ++i) {
        const auto type = KzEmojiLabelLinkType(i);
        // Relies on the enum order: values 0 to 2 follow threeCommon, 3 and 4 follow
        // atAndPoundSign.
        const bool wanted = type <= KzEmojiLabelLinkType::PhoneNumber ? threeCommon : atAndPoundSign;
        if (!wanted) {
            continue;
        }
        auto matches = pattern(type).globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const qsizetype start = match.capturedStart();
            const qsizetype length = match.capturedLength();
            if (length > 0 && !overlapsAny(links, start, length)) {
                links.append({type, start, length, match.captured()});
            }
        }
    }
    // The list is grouped by kind, not sorted by position: an e-mail address written before a URL
    // comes after it here.
    return links;
}
