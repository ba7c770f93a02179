/*
 * Answers two account commands: one returns the caller's account record, the other stores who
 * invited the caller. Both act on the uid of the request, and registerAccountCommands binds them
 * to their command names.
 */
#include "Domains.h"
#include "JsonValues.h"

#include "AccountJson.h"
#include "CommandRegistry.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

namespace {

Envelope userInfo(const CommandRequest& request) {
    const QJsonObject account = accountJson(request.context, request.uid);
    if (account.isEmpty()) {
        return Envelope::error(1, QStringLiteral("用户不存在"));
    }
    return Envelope::ok(account);
}

// The invite code is the inviter's uid: a known user other than the caller, set once.
Envelope setInvitee(const CommandRequest& request) {
    const QString code = request.params.value(str("id_no")).toString().trimmed();
    bool numeric = false;
    // An empty or non-numeric code leaves numeric false; the store is asked only after the cheaper
    // checks have passed.
    const qint64 inviter = code.toLongLong(&numeric);
    if (!numeric || inviter <= 0 || inviter == request.uid || request.context.store.user(inviter).isEmpty()) {
        return Envelope::error(1, QStringLiteral("邀请码无效"));
    }
    QJsonArray users = request.context.store.table(str("users"));
    for (int i = 0; i < users.size(); ++i) {
        QJsonObject row = users[i].toObject();
        if (integer(row[str("uid")]) != request.uid) {
            continue;
        }
        // A missing or zero value counts as not yet set.
        if (integer(row[str("invitee_guid")]) > 0) {
            return Envelope::error(1, QStringLiteral("已设置过邀请人"));
        }
        row.insert(str("invitee_guid"), inviter);
        // The row is a copy, and so is the array: the change must go back into the array and then
        // into the store, or it is lost.
        users[i] = row;
        request.context.store.setTable(str("users"), users);
        return Envelope::ok(QJsonObject{{str("invitee_guid"), inviter}}, QStringLiteral("设置成功"));
    }
    return Envelope::error(1, QStringLiteral("用户不存在"));
}

} // namespace

void registerAccountCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.Member.user.getUserInfo"), userInfo);
    commands.add(str("tamrino.Member.user.setUserInvitee"), setInvitee);
}
