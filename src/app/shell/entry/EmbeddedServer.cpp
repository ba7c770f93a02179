#include "EmbeddedServer.h"

#include "PlatformServer.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString cannotStartText(DataFault fault) {
    switch (fault) {
    case DataFault::Full:
        return QStringLiteral("磁盘空间不足，澜序通的本地服务器无法启动。请清理磁盘后再打开。");
    case DataFault::NotWritable:
        return QStringLiteral("澜序通的本地服务器数据无法写入，请检查数据文件夹的权限。");
    case DataFault::InUse:
        return QStringLiteral("澜序通的本地服务器数据正被另一个程序使用，请关闭它后再打开。");
    case DataFault::None:
    case DataFault::Damaged:
    case DataFault::Other:
        break;
    }
    return QStringLiteral("澜序通的本地服务器无法启动。");
}

} // namespace

EmbeddedServer::Alerts EmbeddedServer::messageBoxes() {
    Alerts alerts;
    alerts.offerFreshStart = [](const QString& asideFolder) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("数据已损坏"),
                        QStringLiteral("澜序通的本地服务器数据已损坏，无法打开。\n\n"
                                       "可以把损坏的数据移到一旁（%1）并重新开始，之后需要重新登录；"
                                       "本机保存的聊天记录不受影响。")
                            .arg(QDir::toNativeSeparators(asideFolder)));
        QPushButton* afresh = box.addButton(QStringLiteral("重新开始"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("退出"), QMessageBox::RejectRole);
        box.setDefaultButton(afresh);
        box.exec();
        return box.clickedButton() == afresh;
    };
    alerts.tellCannotStart = [](DataFault fault, const QString& reason) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("无法启动"), cannotStartText(fault));
        box.setDetailedText(reason);
        box.addButton(QStringLiteral("退出"), QMessageBox::RejectRole);
        box.exec();
    };
    return alerts;
}

QString EmbeddedServer::asideFolder(const QString& dataDir) {
    const QString base = QDir::cleanPath(dataDir) + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n) {
        folder = base + QStringLiteral("-%1").arg(n);
    }
    return folder;
}

std::unique_ptr<PlatformServer> EmbeddedServer::start(const QString& dataDir, const Alerts& alerts,
                                                      QString* error) {
    PlatformServer::Options options;
    // In the home: the server's data and the user signed in to it outlive the client.
    options.dataDir = dataDir;
    options.demoNotices = true;
    auto server = std::make_unique<PlatformServer>(options);
    if (server->startFault() == DataFault::Damaged) {
        const QString aside = asideFolder(dataDir);
        if (!alerts.offerFreshStart(aside)) {
            *error = server->seedError();
            return nullptr;
        }
        server.reset(); // lets go of the folder before it moves
        if (!QDir().rename(dataDir, aside)) {
            *error = QStringLiteral("cannot move %1 to %2").arg(dataDir, aside);
            alerts.tellCannotStart(DataFault::Other, *error);
            return nullptr;
        }
        server = std::make_unique<PlatformServer>(options);
    }
    if (!server->seeded()) {
        *error = server->seedError();
        alerts.tellCannotStart(server->startFault(), *error);
        return nullptr;
    }
    if (!server->listen(0)) {
        *error = QStringLiteral("cannot listen on the loopback address");
        alerts.tellCannotStart(DataFault::Other, *error);
        return nullptr;
    }
    return server;
}
