#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Reads JSON text token by token, straight from the characters, for readers of small fixed-shape
// objects that would cost more as a QJsonDocument than as what they hold. It is strict: every
// doubt (a lone surrogate, an unknown escape, a number it does not take) fails the call, and the
// caller leaves the text to QJsonDocument, so what a scanner accepts reads as Qt reads it.
class JsonScanner {
public:
    explicit JsonScanner(QStringView text) : m_text(text) {}

    // True when only white space is left.
    [[nodiscard]] bool atEnd();
    // Takes c after white space; false, taking nothing, when another character comes.
    bool take(char16_t c);
    // Whether c comes next after white space.
    [[nodiscard]] bool next(char16_t c);
    // Takes a word such as true, false or null; false, taking nothing, when another comes.
    bool takeWord(QLatin1StringView word);

    // A string. An unescaped one is first offered to known, which may hand out a shared text
    // instead of a new one.
    std::optional<QString> string(const QString* (*known)(QStringView) = nullptr);
    // An integer literal of at most maxDigits digits without fraction or exponent; nullopt on
    // any other value.
    std::optional<qint64> integer(int maxDigits);

private:
    void skipSpace();
    bool escape(qsizetype& i, qsizetype end, QChar*& write) const;
    int hexUnit(qsizetype& i, qsizetype end) const;

    QStringView m_text;
    qsizetype m_pos = 0;
};
