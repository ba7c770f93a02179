/*
 * Builds a label's link records, derives the value spoken for them and converts them to and from a
 * QVariantMap. Encoding leaves out parts that are not set, and decoding reads a missing key as not
 * set, so the two must agree on keys. The spoken value is worked out on first use and kept, and
 * archiving triggers that step as well. The tap and long-press blocks are not archived, so a
 * decoded link has none until they are set again.
 */
#include "WQQelAttributedLabelLink.h"

#include "WQQelAttributedLabel.h"

#include <QLocale>

WQQelAttributedLabelLink::WQQelAttributedLabelLink(std::optional<TextAttributes> attributes,
                                                   std::optional<TextAttributes> activeAttributes,
                                                   std::optional<TextAttributes> inactiveAttributes,
                                                   std::optional<TextCheckingResult> textCheckingResult)
    : m_result(std::move(textCheckingResult)), m_attributes(std::move(attributes)),
      m_activeAttributes(std::move(activeAttributes)), m_inactiveAttributes(std::move(inactiveAttributes)) {}

// The label is dereferenced at once and must not be null. The link holds its own styles, so a
// later change of the label's styles does not reach it by itself.
WQQelAttributedLabelLink::WQQelAttributedLabelLink(const WQQelAttributedLabel* label,
                                                   std::optional<TextCheckingResult> textCheckingResult)
    : WQQelAttributedLabelLink(label->linkAttributes(), label->activeLinkAttributes(),
                               label->inactiveLinkAttributes(), std::move(textCheckingResult)) {}

QString WQQelAttributedLabelLink::accessibilityValue() {
    // A value that was set or derived earlier wins. An empty one counts as not yet derived, so a
    // link of another type looks again at each call and still gives an empty string.
    if (!m_accessibilityValue.isEmpty() || !m_result) {
        return m_accessibilityValue;
    }
    switch (m_result->resultType) {
    case TextCheckingType::Date:
        // Uses the default locale at the time of the first call; a later change of locale does not
        // alter the stored text.
        m_accessibilityValue = QLocale().toString(m_result->date, QLocale::LongFormat);
        break;
    case TextCheckingType::PhoneNumber:
        m_accessibilityValue = m_result->phoneNumber;
        break;
    case TextCheckingType::Link:
        // The fully encoded form keeps reserved and non-ASCII characters percent-encoded, so a
        // space in a path reads as %20.
        m_accessibilityValue = m_result->url.toString(QUrl::FullyEncoded);
        break;
    default:
        break;
    }
    return m_accessibilityValue;
}

namespace {

// The type and the range are written in every case, the other fields only when they hold
// something.
QVariantMap encodeResult(const TextCheckingResult& result) {
    QVariantMap map{{"resultType", quint64(result.resultType)},
                    {"location", result.range.location},
                    {"length", result.range.length}};
    if (!result.url.isEmpty()) {
        map["url"] = result.url;
    }
    if (!result.phoneNumber.isEmpty()) {
        map["phoneNumber"] = result.phoneNumber;
    }
    if (!result.components.isEmpty()) {
        map["components"] = result.components;
    }
    if (result.date.isValid()) {
        map["date"] = result.date;
    }
    // The duration travels with the time zone, just as the label hands the two to its delegate
    // together.
    if (result.timeZone) {
        map["timeZone"] = result.timeZone->id();
        map["duration"] = result.duration;
    }
    if (!result.replacementString.isEmpty()) {
        map["replacementString"] = result.replacementString;
    }
    return map;
}

// A missing key yields an invalid QVariant, which converts to an empty value, so the fields that
// encodeResult left out come back empty.
TextCheckingResult decodeResult(const QVariantMap& map) {
    TextCheckingResult result;
    result.resultType = TextCheckingType(map.value("resultType").toULongLong());
    result.range = {map.value("location").toLongLong(), map.value("length").toLongLong()};
    result.url = map.value("url").toUrl();
    result.phoneNumber = map.value("phoneNumber").toString();
    result.components = map.value("components").toMap();
    result.date = map.value("date").toDateTime();
    // The key is tested first so that timeZone stays unset when it was not archived; the label
    // picks the delegate's date method by whether it is set.
    if (map.contains("timeZone")) {
        result.timeZone = QTimeZone(map.value("timeZone").toByteArray());
        result.duration = map.value("duration").toDouble();
    }
    result.replacementString = map.value("replacementString").toString();
    return result;
}

} // namespace

// Not const, because asking for the spoken value may derive and store it.
QVariantMap WQQelAttributedLabelLink::encode() {
    QVariantMap archive;
    if (m_result) {
        archive["result"] = encodeResult(*m_result);
    }
    if (m_attributes) {
        archive["attributes"] = QVariant::fromValue(*m_attributes);
    }
    if (m_activeAttributes) {
        archive["activeAttributes"] = QVariant::fromValue(*m_activeAttributes);
    }
    if (m_inactiveAttributes) {
        archive["inactiveAttributes"] = QVariant::fromValue(*m_inactiveAttributes);
    }
    archive["accessibilityValue"] = accessibilityValue();
    return archive;
}

WQQelAttributedLabelLinkPtr WQQelAttributedLabelLink::decode(const QVariantMap& archive) {
    // Keeps "no styles" apart from "an empty set of styles": a missing key gives nullopt, while an
    // archived empty map gives an empty map.
    const auto attributes = [&](const char* key) -> std::optional<TextAttributes> {
        if (!archive.contains(key)) {
            return std::nullopt;
        }
        return archive.value(key).toMap();
    };
    std::optional<TextCheckingResult> result;
    if (archive.contains("result")) {
        result = decodeResult(archive.value("result").toMap());
    }
    auto link = std::make_shared<WQQelAttributedLabelLink>(
        attributes("attributes"), attributes("activeAttributes"), attributes("inactiveAttributes"), result);
    // Restores the archived wording, so a date keeps the text it had when encoded; an empty string
    // lets accessibilityValue derive it anew.
    link->setAccessibilityValue(archive.value("accessibilityValue").toString());
    return link;
}
