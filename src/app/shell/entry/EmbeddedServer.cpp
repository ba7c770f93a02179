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
    case DataFault::IoError:
        // The disk, not the data: moving the data aside would not help, and is not offered.
        return QStringLiteral("磁盘读写出错，澜序通的本地服务器无法读取数据。请检查磁盘后再打开。");
    case DataFault::None:
    case DataFault::Damaged:
    case DataFault::NoLocks: // not met: the client's own server opens such data without locks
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

namespace {

PlatformServer::Options optionsOn(const QString& dataDir) {
    PlatformServer::Options options;
    // In the home: the server's data and the user signed in to it outlive the client.
    options.dataDir = dataDir;
    options.demoNotices = true;
    // The client holds its home, this folder with it, on a file system without locks too (by its
    // note), as its own store does.
    options.aloneOnTheFolder = true;
    return options;
}

} // namespace

EmbeddedServer::EmbeddedServer(QString dataDir, Alerts alerts)
    : m_dataDir(std::move(dataDir)), m_alerts(std::move(alerts)),
      m_server(std::make_unique<PlatformServer>(optionsOn(m_dataDir))) {}

EmbeddedServer::~EmbeddedServer() = default;

std::unique_ptr<EmbeddedServer> EmbeddedServer::start(const QString& dataDir, Alerts alerts, QString* error) {
    std::unique_ptr<EmbeddedServer> embedded(new EmbeddedServer(dataDir, std::move(alerts)));
    if (embedded->m_server->startFault() == DataFault::Damaged) {
        const QString aside = asideFolder(dataDir);
        if (!embedded->m_alerts.offerFreshStart(aside)) {
            *error = embedded->m_server->seedError();
            return nullptr;
        }
        if (!embedded->startAfresh(aside, error)) {
            return nullptr;
        }
    }
    if (!embedded->listen(0, error)) {
        return nullptr;
    }
    return embedded;
}

bool EmbeddedServer::startAfresh(const QString& aside, QString* error) {
    m_server.reset(); // lets go of the folder before it moves
    if (!QDir().rename(m_dataDir, aside)) {
        *error = QStringLiteral("cannot move %1 to %2").arg(m_dataDir, aside);
        m_alerts.tellCannotStart(DataFault::Other, *error);
        return false;
    }
    m_server = std::make_unique<PlatformServer>(optionsOn(m_dataDir));
    return true;
}

bool EmbeddedServer::listen(quint16 port, QString* error) {
    if (!m_server->seeded()) {
        *error = m_server->seedError();
        m_alerts.tellCannotStart(m_server->startFault(), *error);
        return false;
    }
    if (!m_server->listen(port)) {
        *error = QStringLiteral("cannot listen on the loopback address");
        m_alerts.tellCannotStart(DataFault::Other, *error);
        return false;
    }
    // Queued: the answer replaces the server that sent the news.
    QObject::connect(
        m_server.get(), &PlatformServer::dataDamaged, &m_receiver,
        [this](const QString& reason) { damagedWhileRunning(reason); }, Qt::QueuedConnection);
    return true;
}

void EmbeddedServer::damagedWhileRunning(const QString& reason) {
    const QString aside = asideFolder(m_dataDir);
    if (!m_alerts.offerFreshStart(aside)) {
        stop(reason);
        return;
    }
    // The same port: the client's link and the addresses it holds lead to the fresh server, which
    // knows no session of the old one, so the person signs in again.
    const quint16 port = m_server->port();
    QString error;
    if (!startAfresh(aside, &error) || !listen(port, &error)) {
        stop(error);
    }
}

void EmbeddedServer::stop(const QString& reason) {
    if (m_stopped) {
        m_stopped(reason);
    }
}
