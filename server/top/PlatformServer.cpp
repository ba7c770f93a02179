#include "PlatformServer.h"

#include "ApiRoutes.h"
#include "ContactControlRoutes.h"
#include "ControlRoutes.h"
#include "DemoVoiceFiles.h"
#include "Domains.h"
#include "FileRoutes.h"
#include "GoodsPictureRoutes.h"
#include "HttpServer.h"
#include "JsonValues.h"
#include "LinkHub.h"
#include "LogPullControlRoutes.h"
#include "MapRoutes.h"
#include "MessageControlRoutes.h"
#include "NoticeControlRoutes.h"
#include "NoticeTemplates.h"
#include "OriginCheck.h"
#include "OutsideAppRoutes.h"
#include "ServerContext.h"
#include "ServerDatabase.h"
#include "ShellControlRoutes.h"
#include "SpeechRoutes.h"
#include "StaticMapRoutes.h"
#include "WebPageRoutes.h"

#include <QHostAddress>
#include <QTemporaryDir>
#include <QWebSocket>

namespace {
constexpr const char* kPortName = "port";

// Keeps a temporary data folder for as long as the server lives.
class TempDirHolder : public QObject {
public:
    QTemporaryDir dir;
};
} // namespace

PlatformServer::PlatformServer(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_context(std::make_unique<ServerContext>()),
      m_link(std::make_unique<LinkHub>(*m_context)),
      m_http(
          std::make_unique<HttpServer>(QStringLiteral("/link"), [this](std::unique_ptr<QWebSocket> socket) {
              m_link->accept(std::move(socket));
          })) {
    QString dataDir = m_options.dataDir;
    if (dataDir.isEmpty()) {
        auto holder = std::make_unique<TempDirHolder>();
        dataDir = holder->dir.path();
        m_tempDirHolder = std::move(holder);
    }
    m_context->filesDir = dataDir + QStringLiteral("/files");
    m_context->link = m_link.get();
    registerAllDomains(m_context->commands);
    if (!openData(dataDir)) {
        // Refused: nothing of the folder is touched, not even another server's uploads.
        return;
    }
    // The link signs users in without a session: a page of another site must not reach it
    // through the user's browser. The client's link sends no Origin.
    m_http->guard(QStringLiteral("/link"), [this](const HttpRequest& request) -> std::optional<QString> {
        if (isForeignOrigin(request, m_port)) {
            return QStringLiteral("the link does not answer other origins");
        }
        return std::nullopt;
    });
    installControlRoutes(*m_http, *m_context);
    installMessageControlRoutes(*m_http, *m_context);
    installNoticeControlRoutes(*m_http, *m_context);
    installFileRoutes(*m_http, *m_context);
    installApiRoutes(*m_http, *m_context);
    installContactControlRoutes(*m_http, *m_context);
    installOutsideAppRoutes(*m_http, *m_context);
    installSpeechRoutes(*m_http, *m_context);
    installWebPageRoutes(*m_http, *m_context);
    installShellControlRoutes(*m_http, *m_context);
    installGoodsPictureRoutes(*m_http);
    installMapRoutes(*m_http);
    installStaticMapRoutes(*m_http, *m_context);
    installLogPullControlRoutes(*m_http, *m_context);
    if (m_options.seed == QStringLiteral("demo")) {
        writeDemoVoiceFiles(m_context->filesDir);
        notice_templates::writeDemoNoticeBanner(m_context->filesDir);
    }
}

bool PlatformServer::openData(const QString& dataDir) {
    m_database = ServerDatabase::open(dataDir, &m_seedError, &m_startFault,
                                      m_options.aloneOnTheFolder ? ServerDatabase::Locks::OffWhereRefused
                                                                 : ServerDatabase::Locks::Required);
    if (!m_database) {
        return false;
    }
    // Opening reads all the stores keep: a broken file shows here, as one lost change.
    bool read = false;
    {
        ServerDatabase::Change opening(m_database.get());
        if (!m_context->store.open(*m_database, m_options.seed, &m_seedError) && m_seedError.isEmpty()) {
            m_seedError = QStringLiteral("cannot load the seed");
        }
        m_context->arrives.open(*m_database, m_context->store);
        m_context->sessions.open(*m_database);
        m_context->uploads.open(*m_database);
        read = opening.keep();
    }
    if (!read) {
        m_startFault = m_database->lastFault();
        m_seedError = QStringLiteral("cannot open the data in %1: %2")
                          .arg(dataDir, ServerDatabase::faultText(m_startFault));
    }
    if (m_seedError.isEmpty()) {
        m_database->whenDamaged([this, dataDir](const QString& reason) {
            const QString said = QStringLiteral("cannot read the data in %1: %2").arg(dataDir, reason);
            QMetaObject::invokeMethod(
                this, [this, said] { emit dataDamaged(said); }, Qt::QueuedConnection);
        });
        return true;
    }
    // Closed, so the folder is left as it was found (and free to be moved aside).
    m_context->store.close();
    m_context->arrives = ArriveReports();
    m_context->sessions = SessionStore();
    m_context->uploads = UploadAllowance();
    m_database.reset();
    return false;
}

PlatformServer::~PlatformServer() {
    // Connections go first, then the peers, before the context they point into.
    m_http.reset();
    m_link.reset();
}

bool PlatformServer::listen(quint16 port) {
    if (!seeded()) {
        return false;
    }
    quint16 bound = 0;
    // The addresses it gave out (stored files, notice links) name its port: asked for any port,
    // a server on a kept folder takes the one it had before, when that is free.
    const qint64 earlier = m_database ? m_database->number(kPortName).value_or(0) : 0;
    if (port == 0 && earlier > 0 && earlier <= 65535) {
        bound = m_http->listen(QHostAddress::LocalHost, quint16(earlier));
    }
    if (bound == 0) {
        bound = m_http->listen(QHostAddress::LocalHost, port);
    }
    if (bound == 0) {
        return false;
    }
    if (m_database && earlier != bound) {
        m_database->setNumber(kPortName, bound);
    }
    m_port = bound;
    m_context->baseUrl = baseUrl();
    // Once, on the data folder's first start: after a restart the users have them already.
    if (m_options.demoNotices && m_options.seed == QStringLiteral("demo") && m_context->store.newlySeeded() &&
        !m_demoNoticesSeeded) {
        m_demoNoticesSeeded = true;
        for (const QJsonValue& user : m_context->store.table(QStringLiteral("users"))) {
            const qint64 uid = integer(user.toObject().value(QStringLiteral("uid")));
            if (uid > 0) {
                notice_templates::seedDemoNotices(m_context->store, uid, m_context->baseUrl.toString());
            }
        }
    }
    return true;
}

QUrl PlatformServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl PlatformServer::linkUrl() const {
    return QUrl(QStringLiteral("ws://127.0.0.1:%1/link").arg(m_port));
}

CommandRegistry& PlatformServer::commands() {
    return m_context->commands;
}
