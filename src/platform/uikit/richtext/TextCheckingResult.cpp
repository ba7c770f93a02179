/*
 * Builds results that each describe one found piece of text, and scans plain text for links and
 * phone numbers. The factories share a helper that sets kind and range, then fill in just the
 * fields their kind uses and leave the others at their defaults. The scan runs one regular
 * expression per enabled kind, wraps every match in such a result and returns them in text order.
 */
#include "TextCheckingResult.h"

#include <QRegularExpression>

namespace {

TextCheckingResult ofType(TextCheckingType type, TextRange range) {
    TextCheckingResult result;
    result.resultType = type;
    result.range = range;
    return result;
}

} // namespace

TextCheckingResult TextCheckingResult::linkCheckingResult(TextRange range, const QUrl& url) {
    TextCheckingResult result = ofType(TextCheckingType::Link, range);
    result.url = url;
    return result;
}

TextCheckingResult TextCheckingResult::addressCheckingResult(TextRange range, const QVariantMap& components) {
    TextCheckingResult result = ofType(TextCheckingType::Address, range);
    result.components = components;
    return result;
}

TextCheckingResult TextCheckingResult::phoneNumberCheckingResult(TextRange range,
                                                                 const QString& phoneNumber) {
    TextCheckingResult result = ofType(TextCheckingType::PhoneNumber, range);
    result.phoneNumber = phoneNumber;
    return result;
}

TextCheckingResult TextCheckingResult::dateCheckingResult(TextRange range, const QDateTime& date) {
    TextCheckingResult result = ofType(TextCheckingType::Date, range);
    result.date = date;
    return result;
}

// Of the factories only this one sets timeZone, so an empty optional marks a date given without a
// zone.
TextCheckingResult TextCheckingResult::dateCheckingResult(TextRange range, const QDateTime& date,
                                                          const QTimeZone& timeZone, double duration) {
    TextCheckingResult result = dateCheckingResult(range, date);
    result.timeZone = timeZone;
    result.duration = duration;
    return result;
}

TextCheckingResult TextCheckingResult::transitInformationCheckingResult(TextRange range,
                                                                        const QVariantMap& components) {
    TextCheckingResult result = ofType(TextCheckingType::TransitInformation, range);
    result.components = components;
    return result;
}

TextCheckingResult TextCheckingResult::correctionCheckingResult(TextRange range, const QString& replacement) {
    TextCheckingResult result = ofType(TextCheckingType::Correction, range);
    result.replacementString = replacement;
    return result;
}

QList<TextCheckingResult> TextDataDetector::matches(const QString& string) const {
    // Reads only the mask and its argument, so the label can run it in a background task. Mask
    // bits other than Link and PhoneNumber add no results.
    QList<TextCheckingResult> found;
    if (m_types & quint64(TextCheckingType::Link)) {
        // The allowed characters are ASCII, so a space or a Chinese character ends the link.
        static const QRegularExpression kUrl(
            QStringLiteral(R"((?:https?://|www\.)[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+)"));
        for (auto it = kUrl.globalMatch(string); it.hasNext();) {
            const auto match = it.next();
            QString text = match.captured();
            const QUrl url = QUrl::fromUserInput(text);
            found.append(
                TextCheckingResult::linkCheckingResult({match.capturedStart(), match.capturedLength()}, url));
        }
    }
    if (m_types & quint64(TextCheckingType::PhoneNumber)) {
        // The digit checks on both sides keep the pattern from matching inside longer numbers: a
        // run of twelve digits gives nothing.
        static const QRegularExpression kPhone(QStringLiteral(
            R"((?<![\d])(?:\+?86[- ]?)?1[3-9]\d{9}(?![\d])|(?<![\d])0\d{2,3}-\d{7,8}(?![\d]))"));
        for (auto it = kPhone.globalMatch(string); it.hasNext();) {
            const auto match = it.next();
            found.append(TextCheckingResult::phoneNumberCheckingResult(
                {match.capturedStart(), match.capturedLength()}, match.captured()));
        }
    }
    // Matches were appended kind by kind. No two share a start, since a link begins with a letter
    // and a number with a digit or a plus sign.
    std::sort(found.begin(), found.end(), [](const TextCheckingResult& a, const TextCheckingResult& b) {
        return a.range.location < b.range.location;
    });
    return found;
}
