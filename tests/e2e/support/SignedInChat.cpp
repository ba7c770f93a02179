/*
 * Signs the test process itself in as a user, without a separate client, and sends messages
 * through the application's own sender. The constructor points the network settings at the harness
 * and opens the user's database, signIn then brings the link online, and the destructor takes this
 * down again. Results can be checked on both sides: as the status stored in the database and as
 * the requests the harness received.
 */
#include "SignedInChat.h"

#include "NotificationCenter.h"
#include "RVDatabaseManager.h"
#include "RVIMClientManager.h"
#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVNetwork.h"
#include "RVNetworkNotifications.h"
#include "RVSignedInUser.h"
#include "RVUdpConfig.h"
#include "RVUdpFileTaskManager.h"
#include "ServerHarness.h"
#include "TestSupport.h"
#include "WQSendMessageManager.h"

#include <QJsonDocument>

// The uid and servers are set for the whole process and reset by the destructor, so two of these
// must not overlap: the end of one would sign the other's user out.
SignedInChat::SignedInChat(testing_support::ServerHarness& harness, int uid)
    : m_harness(harness), m_uid(uid), m_sender(std::make_unique<WQSendMessageManager>()) {
    RVSignedInUser::setUid(uid);
    RVUdpConfig::configApp(9, 0);
    RVUdpConfig::setupServer(harness.baseUrl());
    RVNetwork::setupServer(harness.baseUrl());
    RVUdpFileTaskManager::shared().setupWithProjectType(1, 0);
    RVUdpFileTaskManager::shared().setupFileServerWithBaseUrl(harness.baseUrl());
    RVDatabaseManager::openUserDatabaseForUid(uid);
}

SignedInChat::~SignedInChat() {
    m_sender.reset();
    RVIMClientManager::shared().logout();
    // Lets what the logout posted run while the user's database is still open.
    testing_support::processEvents();
    RVDatabaseManager::closeUserTableDatabase();
    RVSignedInUser::setUid(0);
    RVNetwork::setupServer(QUrl());
}

bool SignedInChat::signIn() {
    QObject context;
    bool online = false;
    // Registered before the login starts, so the notification cannot come before there is an
    // observer for it.
    NotificationCenter::defaultCenter().addObserver(RVIMClientNetworkEnableNotification, &context,
                                                    [&online](const Notification&) { online = true; });
    RVIMClientManager::shared().loginWithUid(m_uid, m_harness.issueSession(m_uid));
    return testing_support::waitFor([&] { return online; });
}

RVContactItem SignedInChat::serviceContact() {
    RVContactItem contact;
    contact.contactId = kService;
    contact.groupId = kService;
    return contact;
}

void SignedInChat::send(const std::shared_ptr<RVMessageItem>& message) {
    m_sender->sendMessage(message, 1);
}

bool SignedInChat::sendAndWaitUntilSent(const std::shared_ptr<RVMessageItem>& message, int timeoutMs) {
    send(message);
    return testing_support::waitFor([&] { return storedStatus(message) == 0; }, timeoutMs);
}

quint64 SignedInChat::storedStatus(const std::shared_ptr<RVMessageItem>& message) {
    const auto stored = RVMessageDBHelper::selectMessageWithGuid(message->guid);
    // 99 stands for a message not in the database; as it differs from 0, sendAndWaitUntilSent
    // keeps waiting until the row exists.
    return stored ? stored->status : 99;
}

QJsonArray SignedInChat::sendRequests() const {
    return m_harness.get(QStringLiteral("requests?cmd=") + kSendInterface)
        .value(QStringLiteral("requests"))
        .toArray();
}

// The content is JSON text within the request's JSON, hence the second parse. An index past the
// end or a missing key gives an empty object.
QJsonObject SignedInChat::sentContent(int index) const {
    const QString content = sendRequests()
                                .at(index)
                                .toObject()
                                .value(QStringLiteral("params"))
                                .toObject()
                                .value(QStringLiteral("content"))
                                .toString();
    return QJsonDocument::fromJson(content.toUtf8()).object();
}
