#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class ServerDatabase;

// Each user's stored pushes (chat messages, code 5, and notices, code 2), kept in the server's
// database and read by indexed queries: a page costs about the same whatever the store holds,
// and nothing is held in memory between requests. Each push is kept as its JSON text beside the
// members the queries look for; a change keeps both together.
class PushStore {
public:
    // A stored push and where it is kept: its owner and its place among the owner's pushes.
    struct Stored {
        qint64 owner = 0;
        qint64 position = 0;
        QJsonObject push;
    };

    // Makes the table, its indexes and each owner's count of sent bytes; a table written before
    // the indexed members or the count existed gets them filled from each push's JSON, in one
    // change.
    void open(ServerDatabase& database);

    // Keeps the push after the owner's others.
    void add(qint64 owner, const QJsonObject& push);
    // Writes back a push found by one of the queries below, edited in place.
    void replace(const Stored& stored);

    // Every push of the owner, in the order they were stored.
    [[nodiscard]] std::vector<QJsonObject> all(qint64 owner) const;
    // Up to limit pushes of the owner in stored order, from the position on (the first is at 0).
    [[nodiscard]] std::vector<QJsonObject> fromPosition(qint64 owner, qint64 position, qint64 limit) const;
    // Up to limit pushes of the owner of any of the codes with a version above the given one,
    // lowest version first.
    [[nodiscard]] std::vector<QJsonObject> afterVersion(qint64 owner, qint64 version,
                                                        const std::vector<qint64>& codes, int limit) const;
    // The newest limit pushes of the owner's conversation (its "gid") of the code whose msgid is
    // below the anchor (any msgid when the anchor is 0 or less), oldest first.
    [[nodiscard]] std::vector<QJsonObject> beforeMsgid(qint64 owner, qint64 code, qint64 gid, qint64 anchor,
                                                       qint64 limit) const;
    // The owner's first copy of a message the owner sent with this client guid.
    [[nodiscard]] std::optional<QJsonObject> sent(qint64 owner, const QString& promsgid) const;
    // Every chat message stored under the msgid, each owner's copy: of that sender (any when
    // sender is 0) and of that owner (any when owner is 0), in owner and stored order.
    [[nodiscard]] std::vector<Stored> chatCopies(qint64 msgid, qint64 sender, qint64 owner = 0) const;
    // The owner's pushes of the code in the group (a chat's "gid", a notice's "msg_type") up to the
    // msgid that have not arrived yet ("state" other than 1).
    [[nodiscard]] std::vector<Stored> notArrived(qint64 owner, qint64 code, qint64 group,
                                                 qint64 maxMsgid) const;
    // Whether the owner holds any push of the code in the group (as notArrived names it).
    [[nodiscard]] bool holdsGroup(qint64 owner, qint64 code, qint64 group) const;
    // Whether the owner holds a chat message that the party sent in their conversation.
    [[nodiscard]] bool holdsMessageFrom(qint64 owner, qint64 party) const;
    // The conversations (each chat's "gid") the owner holds chat messages of, each once, lowest
    // first. Costs a lookup per conversation, however many messages each holds.
    [[nodiscard]] std::vector<qint64> conversations(qint64 owner) const;
    // The bytes of the contents of the chat messages the owner sent, as kept: a count the store
    // keeps with them, read at once.
    [[nodiscard]] qint64 sentContentBytes(qint64 owner) const;
    // The highest msgid stored, 0 when none is.
    [[nodiscard]] qint64 highestMsgid() const;
    // Calls visit for each push of the owner (of every owner when owner is 0), in the order stored.
    // Reads the whole store: for edits no query above can find.
    void forEach(qint64 owner, const std::function<void(const Stored&)>& visit) const;

private:
    ServerDatabase* m_database = nullptr;
};
