#include "DamagedStore.h"

#include "PlatformServer.h"
#include "ServerContext.h"
#include "ServerHarness.h"
#include "TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace testing_support {

void storeMessages(const QString& folder, qint64 uid, qint64 peer, int count) {
    ServerHarness earlier(QStringLiteral("demo"), folder, true);
    for (int i = 0; i < count; ++i) {
        earlier.server().context().store.addPush(
            uid, {{"code", 5},
                  {"gid", peer},
                  {"guid", peer},
                  {"content", QStringLiteral(R"({"type":0,"content":"第%1条消息 %2"})")
                                  .arg(i)
                                  .arg(QString(i % 97 + 40, QChar(u'字')))}});
    }
}

bool damageFile(const QString& path, qint64 offset, qint64 length) {
    QByteArray bytes = readFile(path);
    const qint64 end = length == 0 ? bytes.size() : offset + length;
    if (offset < 0 || end > bytes.size()) {
        ADD_FAILURE() << path.toStdString() << " holds " << bytes.size() << " bytes, not " << end;
        return false;
    }
    QRandomGenerator random(20261217);
    for (qint64 i = offset; i < end; ++i) {
        bytes[i] = char(random.bounded(256));
    }
    writeFile(path, bytes);
    return true;
}

} // namespace testing_support
