// The client's own platform server on a home whose server data cannot be opened: the person is
// told why, and for damaged data (found at the start or by a request later) may move it aside and
// start afresh; the client's own store stays as it was. A disk that fails is told as such.
#include "EmbeddedServer.h"

#include "CommandRegistry.h"
#include "DamagedStore.h"
#include "PassThroughDisk.h"
#include "Paths.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using testing_support::readFile;
using testing_support::TempHome;
using testing_support::waitFor;
using testing_support::writeFile;

namespace {

// Clicks the button of this text on the first message box shown, as a person does; what the box
// said is kept in shownText.
class AlertAnswer {
public:
    AlertAnswer(const QString& button, QString* shownText) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, shownText] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                return;
            }
            m_timer.stop();
            *shownText = box->text();
            for (QAbstractButton* candidate : box->buttons()) {
                if (candidate->text() == button) {
                    QTest::mouseClick(candidate, Qt::LeftButton);
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            box->reject();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

constexpr qint64 kReader = 10001;
constexpr int kStoredMessages = 400;

void storeReadersMessages(const QString& folder) {
    testing_support::storeMessages(folder, kReader, 90001, kStoredMessages);
}

// 8 KiB in the middle of the file: a few pages that no read at the start needs.
void damagePages(const QString& path) {
    testing_support::damageFile(path, QFileInfo(path).size() / 2, 8192);
}

QStringList asideIn(const QString& home) {
    return QDir(home).entryList({"server-data.damaged-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// A home whose server data is damaged in its header, or in a few of its pages.
struct DamagedHome {
    explicit DamagedHome(bool inPages = false) {
        if (inPages) {
            storeReadersMessages(serverData());
            damagePages(serverData() + "/server.sqlite");
        } else {
            writeFile(serverData() + "/server.sqlite", QByteArray(16384, '\x5a'));
        }
        damaged = readFile(serverData() + "/server.sqlite");
        writeFile(clientStore(), "the client's own messages");
    }
    [[nodiscard]] QString serverData() const { return home.path() + "/server-data"; }
    [[nodiscard]] static QString clientStore() { return Paths::documents() + "/own-store.sqlite"; }
    [[nodiscard]] QStringList aside() const { return asideIn(home.path()); }

    TempHome home;
    QByteArray damaged;
};

// Pages of the reader's sync from the first version, as a client on a new phone asks for them,
// until one is refused or the last came; the refusal, if any.
std::optional<Envelope> syncUntilRefused(PlatformServer& server) {
    const CommandRegistry::Command* sync = server.commands().find("msg.member.msg.sync");
    QJsonObject params{{"max_ver", "0"}, {"code", "2,5"}};
    for (;;) {
        Envelope page = sync->handler(CommandRequest{kReader, params, server.context()});
        const QJsonObject data = page.data.toObject();
        if (page.code.toInt() != 0) {
            return page;
        }
        if (data.value("end").toString() == "1") {
            return std::nullopt;
        }
        params = {{"repull", data.value("repull")}, {"code", "2,5"}};
    }
}

} // namespace

TEST(EmbeddedServer, DamagedServerDataIsMovedAsideWhenThePersonStartsAfresh) {
    for (const bool inPages : {false, true}) {
        SCOPED_TRACE(inPages ? "damaged pages" : "damaged header");
        DamagedHome home(inPages);
        QString shown;
        AlertAnswer answer(QStringLiteral("重新开始"), &shown);
        QString error;
        const auto embedded =
            EmbeddedServer::start(home.serverData(), EmbeddedServer::messageBoxes(), &error);
        ASSERT_TRUE(embedded) << error.toStdString();
        EXPECT_TRUE(shown.contains("已损坏")) << shown.toStdString();
        EXPECT_GT(embedded->server()->port(), 0);
        EXPECT_TRUE(embedded->server()->seeded());

        const QStringList aside = home.aside();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(shown.contains(aside.first())) << shown.toStdString();
        EXPECT_EQ(readFile(home.home.path() + "/" + aside.first() + "/server.sqlite"), home.damaged);
        EXPECT_EQ(readFile(DamagedHome::clientStore()), "the client's own messages");
    }
}

// Damage met by a request while the client runs is offered as at the start: starting afresh
// moves the data aside and opens a fresh server on the same port (the client's link finds it);
// quitting stops the client and moves nothing.
TEST(EmbeddedServer, DamageMetWhileRunningOffersAFreshStartOnTheSamePort) {
    for (const bool afresh : {true, false}) {
        SCOPED_TRACE(afresh ? "重新开始" : "退出");
        TempHome home;
        const QString folder = home.path() + "/server-data";
        storeReadersMessages(folder);
        QString error;
        const auto embedded = EmbeddedServer::start(folder, EmbeddedServer::messageBoxes(), &error);
        ASSERT_TRUE(embedded) << error.toStdString();
        QString stopped;
        embedded->whenStopped([&stopped](const QString& reason) { stopped = reason; });
        PlatformServer* damagedServer = embedded->server();
        const quint16 port = damagedServer->port();

        damagePages(folder + "/server.sqlite");
        QString shown;
        AlertAnswer answer(afresh ? QStringLiteral("重新开始") : QStringLiteral("退出"), &shown);
        const std::optional<Envelope> refused = syncUntilRefused(*damagedServer);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->msg, "数据已损坏，无法读取");
        ASSERT_TRUE(waitFor([&] { return !asideIn(home.path()).isEmpty() || !stopped.isEmpty(); }));
        EXPECT_TRUE(shown.contains("已损坏")) << shown.toStdString();
        if (afresh) {
            EXPECT_TRUE(stopped.isEmpty()) << stopped.toStdString();
            ASSERT_NE(embedded->server(), nullptr);
            EXPECT_EQ(embedded->server()->port(), port);
            EXPECT_LT(embedded->server()->context().store.pushes(kReader).size(), kStoredMessages);
            EXPECT_FALSE(syncUntilRefused(*embedded->server()));
            EXPECT_TRUE(
                QFileInfo::exists(home.path() + "/" + asideIn(home.path()).first() + "/server.sqlite"));
        } else {
            EXPECT_TRUE(stopped.contains("damaged")) << stopped.toStdString();
            EXPECT_EQ(embedded->server(), damagedServer);
            EXPECT_TRUE(asideIn(home.path()).isEmpty());
        }
    }
}

TEST(EmbeddedServer, APersonWhoDoesNotStartAfreshLeavesTheDataAsItWas) {
    DamagedHome home;
    QString shown;
    AlertAnswer answer(QStringLiteral("退出"), &shown);
    QString error;
    EXPECT_FALSE(EmbeddedServer::start(home.serverData(), EmbeddedServer::messageBoxes(), &error));
    EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(QDir(home.serverData()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"server.sqlite"});
    EXPECT_EQ(readFile(home.serverData() + "/server.sqlite"), home.damaged);
    EXPECT_TRUE(home.aside().isEmpty());
    EXPECT_EQ(readFile(DamagedHome::clientStore()), "the client's own messages");
}

TEST(EmbeddedServer, DataHeldByAnotherServerIsToldAndNothingMoves) {
    TempHome home;
    const QString folder = home.path() + "/server-data";
    PlatformServer::Options options;
    options.dataDir = folder;
    PlatformServer holder(options); // a lanxu-server run on the client's folder
    ASSERT_TRUE(holder.seeded()) << holder.seedError().toStdString();
    QString shown;
    AlertAnswer answer(QStringLiteral("退出"), &shown);
    QString error;
    EXPECT_FALSE(EmbeddedServer::start(folder, EmbeddedServer::messageBoxes(), &error));
    EXPECT_TRUE(shown.contains("另一个程序")) << shown.toStdString();
    EXPECT_TRUE(QDir(home.path()).entryList({"server-data.damaged-*"}, QDir::Dirs).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + "/server.sqlite"));
}

// A disk that fails to read or write is told as such, while the client runs and at the start:
// moving the data aside would not mend it, and is not offered.
TEST(EmbeddedServer, ADiskThatFailsIsToldAsOneAndNoFreshStartIsOffered) {
    testing_support::PassThroughDisk disk({.uncached = true});
    if (!disk.error().isEmpty()) {
        GTEST_SKIP() << disk.error().toStdString();
    }
    const QString folder = disk.path() + "/server-data";
    {
        SCOPED_TRACE("while running");
        QString error;
        const auto embedded = EmbeddedServer::start(folder, EmbeddedServer::messageBoxes(), &error);
        ASSERT_TRUE(embedded) << error.toStdString();
        QString stopped;
        embedded->whenStopped([&stopped](const QString& reason) { stopped = reason; });
        QString shown;
        AlertAnswer answer(QStringLiteral("退出"), &shown);
        disk.fail(testing_support::PassThroughDisk::Failing::Everything);
        const Envelope refused =
            embedded->server()
                ->commands()
                .find("customer.visitor.msg.send")
                ->handler(CommandRequest{
                    kReader,
                    {{"content", R"({"type":"0","content":"磁盘"})"}, {"pro_msg_id", "failing-disk"}},
                    embedded->server()->context()});
        EXPECT_TRUE(refused.msg.startsWith("磁盘读写出错")) << refused.msg.toStdString();
        testing_support::processEvents(20);
        EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        EXPECT_TRUE(stopped.isEmpty()) << stopped.toStdString();
        disk.fail(testing_support::PassThroughDisk::Failing::Nothing);
    }
    SCOPED_TRACE("at the start");
    disk.fail(testing_support::PassThroughDisk::Failing::Data);
    QString shown;
    AlertAnswer answer(QStringLiteral("退出"), &shown);
    QString error;
    EXPECT_FALSE(EmbeddedServer::start(folder, EmbeddedServer::messageBoxes(), &error));
    EXPECT_TRUE(shown.contains("磁盘读写出错")) << shown.toStdString();
    disk.fail(testing_support::PassThroughDisk::Failing::Nothing);
    EXPECT_TRUE(asideIn(disk.path()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + "/server.sqlite"));
}
