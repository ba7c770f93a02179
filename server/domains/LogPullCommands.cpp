#include "Domains.h"

#include "CommandRegistry.h"
#include "FieldRules.h"
#include "LogPulls.h"
#include "ServerContext.h"
#include "ServerText.h"

namespace {

// A client reports one uploaded log file of a pull request the server made to that user.
Envelope reportLogFile(const CommandRequest& request) {
    const QString pullId = request.params.value(str("pull_id")).toString();
    const QString fileUrl = request.params.value(str("file_url")).toString();
    const QString fileName = request.params.value(str("file_name")).toString();
    // A file's own name and the web address it was uploaded to, nothing longer or stranger.
    if (pullId.isEmpty() || !field_rules::isWebAddress(fileUrl) || !field_rules::isBaseName(fileName)) {
        return Envelope::error(1, str("参数错误"));
    }
    const QJsonObject report{{str("file_name"), fileName}, {str("file_url"), fileUrl}};
    if (!log_pulls::addReport(request.context.store, request.uid, pullId, report)) {
        return Envelope::error(1, str("拉取请求不存在"));
    }
    return Envelope::ok();
}

} // namespace

void registerLogPullCommands(CommandRegistry& commands) {
    commands.add(str("tamrino.Member.log.reportLogFile"), reportLogFile);
}
