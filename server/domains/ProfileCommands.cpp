#include "Domains.h"
#include "JsonValues.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "FieldRules.h"
#include "ServerContext.h"
#include "ServerText.h"

#include <QJsonArray>

#include <functional>

namespace {

constexpr int kMaxNicknameUnits = 20;
constexpr int kMaxFeedbackUnits = 2000;
constexpr int kMaxFeedbackPictures = 3;
// Each user's newest feedback is kept up to this many; older ones make room.
constexpr int kMaxFeedbackPerUser = 100;

// The four feedback types the client offers: features, interface, new need, other.
bool isFeedbackType(const QJsonValue& value) {
    const QString type = value.toString();
    return type == str("0") || type == str("1") || type == str("2") || type == str("3");
}

// Leaves at most `keep` rows of the user, dropping the oldest (the table is oldest first).
void dropOldestOfUser(QJsonArray& rows, qint64 uid, int keep) {
    int count = 0;
    for (const QJsonValue& row : rows) {
        count += integer(row.toObject().value(str("uid"))) == uid ? 1 : 0;
    }
    for (int i = 0; i < rows.size() && count > keep;) {
        if (integer(rows[i].toObject().value(str("uid"))) == uid) {
            rows.removeAt(i);
            --count;
        } else {
            ++i;
        }
    }
}

bool updateUser(ServerContext& context, qint64 uid, const std::function<void(QJsonObject&)>& change) {
    QJsonArray users = context.store.table(str("users"));
    for (int i = 0; i < users.size(); ++i) {
        QJsonObject row = users[i].toObject();
        if (integer(row[str("uid")]) == uid) {
            change(row);
            users[i] = row;
            context.store.setTable(str("users"), users);
            return true;
        }
    }
    return false;
}

// Changes the nickname, the avatar or both; what is not sent stays. A nickname must have
// something visible and at most 20 UTF-16 units of plain text; an avatar must be a web address.
Envelope updateUserInfo(const CommandRequest& request) {
    const bool hasNickname = request.params.contains(str("nickname"));
    const bool hasAvatar = request.params.contains(str("head_url"));
    if (!hasNickname && !hasAvatar) {
        return Envelope::error(1, QStringLiteral("没有要修改的资料"));
    }
    const QString nickname = request.params[str("nickname")].toString();
    const QString avatar = request.params[str("head_url")].toString().trimmed();
    if (hasNickname && !field_rules::hasVisibleText(nickname)) {
        return Envelope::error(1, QStringLiteral("昵称不能为空"));
    }
    if (hasNickname && nickname.size() > kMaxNicknameUnits) {
        return Envelope::error(1, QStringLiteral("昵称不能超过20个字"));
    }
    if (hasNickname && !field_rules::isPlainText(nickname, kMaxNicknameUnits)) {
        return Envelope::error(1, QStringLiteral("昵称包含不支持的字符"));
    }
    if (hasAvatar && !field_rules::isWebAddress(avatar)) {
        return Envelope::error(1, QStringLiteral("头像地址无效"));
    }
    const bool stored = updateUser(request.context, request.uid, [&](QJsonObject& row) {
        if (hasNickname) {
            row.insert(str("nickname"), nickname);
        }
        if (hasAvatar) {
            row.insert(str("avatar"), avatar);
        }
    });
    return stored ? Envelope::ok(QJsonValue::Null, QStringLiteral("修改成功"))
                  : Envelope::error(1, QStringLiteral("用户不存在"));
}

// One feedback: a known type, a remark of 1 to 2000 units and up to three picture addresses
// joined by ",". Kept in the "feedback" table, newest last, for the platform's staff.
Envelope setFeedback(const CommandRequest& request) {
    if (!isFeedbackType(request.params[str("type")])) {
        return Envelope::error(1, QStringLiteral("请选择反馈类型"));
    }
    const QString content = request.params[str("content")].toString();
    if (content.trimmed().isEmpty()) {
        return Envelope::error(1, QStringLiteral("请填写反馈内容"));
    }
    if (content.size() > kMaxFeedbackUnits) {
        return Envelope::error(1, QStringLiteral("反馈内容不能超过2000字"));
    }
    QJsonArray pictures;
    if (request.params.contains(str("pic"))) {
        const QStringList addresses = request.params[str("pic")].toString().split(QLatin1Char(','));
        if (addresses.size() > kMaxFeedbackPictures) {
            return Envelope::error(1, QStringLiteral("最多上传3张图片"));
        }
        for (const QString& address : addresses) {
            if (!field_rules::isWebAddress(address)) {
                return Envelope::error(1, QStringLiteral("图片地址无效"));
            }
            pictures.append(address);
        }
    }
    QJsonArray feedback = request.context.store.table(str("feedback"));
    dropOldestOfUser(feedback, request.uid, kMaxFeedbackPerUser - 1);
    feedback.append(QJsonObject{{str("uid"), request.uid},
                                {str("type"), request.params[str("type")].toString()},
                                {str("content"), content},
                                {str("pics"), pictures},
                                {str("time"), qint64(Clock::nowSeconds())}});
    request.context.store.setTable(str("feedback"), feedback);
    return Envelope::ok(QJsonValue::Null, QStringLiteral("提交成功"));
}

} // namespace

void registerProfileCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.Member.user.upUserInfo"), updateUserInfo);
    commands.add(str("tamrino.Member.user.setFeedback"), setFeedback);
}
