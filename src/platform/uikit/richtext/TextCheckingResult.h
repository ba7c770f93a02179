#pragma once

#include "RichTextTypes.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Kinds of data a label can turn into links; the values are bits of a checking-types mask.
enum class TextCheckingType : quint64 {
    Date = 8,
    Address = 16,
    Link = 32,
    Correction = 512,
    PhoneNumber = 2048,
    TransitInformation = 4096,
};
using TextCheckingTypes = quint64;

// One found piece of data: its kind, where it is, and what it means.
struct TextCheckingResult {
    TextCheckingType resultType = TextCheckingType::Link;
    TextRange range{TextRange::kNotFound, 0};
    QUrl url;
    QString phoneNumber;
    QVariantMap components; // an address's or a transit's parts
    QDateTime date;
    std::optional<QTimeZone> timeZone;
    double duration = 0;
    QString replacementString; // a correction's text

    [[nodiscard]] static TextCheckingResult linkCheckingResult(TextRange range, const QUrl& url);
    [[nodiscard]] static TextCheckingResult addressCheckingResult(TextRange range,
                                                                  const QVariantMap& components);
    [[nodiscard]] static TextCheckingResult phoneNumberCheckingResult(TextRange range,
                                                                      const QString& phoneNumber);
    [[nodiscard]] static TextCheckingResult dateCheckingResult(TextRange range, const QDateTime& date);
    [[nodiscard]] static TextCheckingResult dateCheckingResult(TextRange range, const QDateTime& date,
                                                               const QTimeZone& timeZone, double duration);
    [[nodiscard]] static TextCheckingResult transitInformationCheckingResult(TextRange range,
                                                                             const QVariantMap& components);
    [[nodiscard]] static TextCheckingResult correctionCheckingResult(TextRange range,
                                                                     const QString& replacement);
};

// Finds links and phone numbers in plain text (the kinds a chat label detects by itself).
class TextDataDetector {
public:
    explicit TextDataDetector(TextCheckingTypes types) : m_types(types) {}
    [[nodiscard]] TextCheckingTypes checkingTypes() const { return m_types; }
    [[nodiscard]] QList<TextCheckingResult> matches(const QString& string) const;

private:
    TextCheckingTypes m_types;
};
