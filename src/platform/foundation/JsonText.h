#pragma once

#include <QString>
#include <QStringView>

// Writes JSON text straight into a string, for small fixed-shape messages sent often, where
// building a QJsonObject first costs more than the message. The output is what QJsonDocument
// writes in its compact form: the same escapes, other characters as they are.
class JsonText {
public:
    // Appends text as a quoted JSON string.
    static void appendString(QString& out, QStringView text);
    // Appends "key": with the key quoted; keys are plain ASCII names chosen by the caller.
    static void appendKey(QString& out, QLatin1StringView key);
};
