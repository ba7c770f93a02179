#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>

// Failures and delays that tests and demos ask for, per interface name ("upload" for the file
// endpoint). A failure rule answers the next `times` calls in its place.
class FaultInjector {
public:
    struct Failure {
        int code = 1;
        QString msg;
        bool hasRaw = false; // answer with raw, the reply text as it is (not an envelope)
        QString raw;
        bool drop = false; // no reply at all
        int transport = 0; // link transport code of the reply
        int status = 200;  // HTTP status of the file endpoint's answer
    };

    // Reads {"cmd","code","msg","times","raw"?,"drop"?,"transport"?,"status"?}; false on a missing
    // cmd.
    bool addFailure(const QJsonObject& rule);
    void setDelay(const QString& cmd, double seconds);

    // Consumes one use of the interface's failure rule, if any.
    std::optional<Failure> takeFailure(const QString& cmd);
    [[nodiscard]] double delayFor(const QString& cmd) const;

private:
    struct Rule {
        Failure failure;
        int remaining = 1;
    };
    std::map<QString, Rule> m_failures;
    std::map<QString, double> m_delays;
};
