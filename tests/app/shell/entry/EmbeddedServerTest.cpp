// The client's own platform server on a home whose server data cannot be opened: the person is
// told why, and for damaged data may move it aside and start afresh; the client's own store stays
// as it was.
#include "EmbeddedServer.h"

#include "Paths.h"
#include "PlatformServer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::readFile;
using testing_support::TempHome;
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

struct DamagedHome {
    DamagedHome() {
        writeFile(serverData() + "/server.sqlite", damaged);
        writeFile(clientStore(), "the client's own messages");
    }
    [[nodiscard]] QString serverData() const { return home.path() + "/server-data"; }
    [[nodiscard]] static QString clientStore() { return Paths::documents() + "/own-store.sqlite"; }

    TempHome home;
    const QByteArray damaged = QByteArray(16384, '\x5a');
};

} // namespace

TEST(EmbeddedServer, DamagedServerDataIsMovedAsideWhenThePersonStartsAfresh) {
    DamagedHome home;
    QString shown;
    AlertAnswer answer(QStringLiteral("重新开始"), &shown);
    QString error;
    const auto server = EmbeddedServer::start(home.serverData(), EmbeddedServer::messageBoxes(), &error);
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_TRUE(shown.contains("已损坏")) << shown.toStdString();
    EXPECT_GT(server->port(), 0);
    EXPECT_TRUE(server->seeded());

    const QStringList aside =
        QDir(home.home.path()).entryList({"server-data.damaged-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(shown.contains(aside.first())) << shown.toStdString();
    EXPECT_EQ(readFile(home.home.path() + "/" + aside.first() + "/server.sqlite"), home.damaged);
    EXPECT_EQ(readFile(DamagedHome::clientStore()), "the client's own messages");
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
    EXPECT_TRUE(QDir(home.home.path())
                    .entryList({"server-data.damaged-*"}, QDir::Dirs | QDir::NoDotAndDotDot)
                    .isEmpty());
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
