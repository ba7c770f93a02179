#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <map>

struct ServerContext;

// The reply envelope of every interface: {"code","msg","data"}; code 0 is success.
struct Envelope {
    QJsonValue code = 0;
    QString msg;
    QJsonValue data = QJsonValue::Null;

    static Envelope ok(const QJsonValue& data = QJsonValue::Null,
                       const QString& msg = QStringLiteral("success"));
    static Envelope error(int code, const QString& msg);
    [[nodiscard]] QJsonObject toJson() const;
    // The compact JSON text of toJson(), written without building the object: every link reply
    // carries one.
    [[nodiscard]] QString toText() const;
};

// What a handler is given: the caller's user (0 when the link carries no session), the request's
// parameters as sent, and the server's state; and, where known, which connection asks, from
// which address, and the device its link named (for limits on what one caller may try).
struct CommandRequest {
    qint64 uid = 0;
    QJsonObject params;
    ServerContext& context;
    QString connection = {};
    QString address = {};
    QString device = {};
};

// Business interfaces by their dotted name ("cmd"), answered over the link.
//
// Extension point: each domain of interfaces (chat, account, shop, jobs, ...) lives in its own
// source file under domains/ with one function `void registerXxxCommands(CommandRegistry&)`,
// listed in domains/Domains.h and called from PlatformServer. A handler returns the envelope
// synchronously; a command registered with needsUser is answered with the forced-logout code
// for callers whose link carries no valid session.
class CommandRegistry {
public:
    using Handler = std::function<Envelope(const CommandRequest&)>;

    struct Command {
        Handler handler;
        bool needsUser = true;
    };

    void add(const QString& cmd, Handler handler, bool needsUser = true);
    [[nodiscard]] const Command* find(const QString& cmd) const;
    [[nodiscard]] bool contains(const QString& cmd) const { return find(cmd) != nullptr; }

private:
    std::map<QString, Command> m_commands;
};
