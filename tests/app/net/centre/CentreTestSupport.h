/*
 * Lets message centre code be tested without a server. The builders make items in the form the
 * server sends, SignedInStore opens the user's database in a temporary home, and FakeLink holds
 * back requests until the test answers them. NotificationRecorder collects what is posted in
 * response. The store has to be open before failWritesOf() is called, because the failing triggers
 * are put on its connection. FakeLink replaces the shared transport while it lives, so a test
 * should have one at a time.
 */
#pragma once

#include "NotificationCenter.h"
#include "RVDatabaseManager.h"
#include "RVMessageCenterRequester.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace centre_test {

inline constexpr int kUid = 10001;

inline QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

struct ChatPush {
    qint64 chatId = 20001;
    qint64 from = 20001;
    QString guid;
    qint64 msgid = 0;
    QString text = QStringLiteral("你好");
    int type = 0;
    int state = 0; // 1: already seen
    qint64 version = 0;
    int readState = 0; // 1: read on another device
};

// A chat message item as the server pushes and syncs it: "content" is JSON text.
inline QJsonObject chatItem(const ChatPush& push, int code = 5) {
    // The key guid carries the sender, while ChatPush::guid goes out as promsgid. The msgid is
    // sent as text and also moves the time: msgid 5 gives 1700000005, so higher ids are later.
    QJsonObject item{{"code", code},
                     {"gid", push.chatId},
                     {"guid", push.from},
                     {"msgid", QString::number(push.msgid)},
                     {"state", push.state},
                     {"read_state", push.readState},
                     {"time", 1700000000 + push.msgid},
                     {"version", push.version},
                     {"content", compact(QJsonObject{{"type", push.type}, {"content", push.text}})}};
    // Without a guid the key is left out altogether, not sent empty.
    if (!push.guid.isEmpty()) {
        item.insert("promsgid", push.guid);
    }
    return item;
}

inline QString chatText(const ChatPush& push, int code = 5) {
    return compact(chatItem(push, code));
}

// The msgid serves as the version too, so a notice with a higher id is also the newer version. The
// time inside the content has a fraction, unlike the whole seconds of a chat item.
inline QJsonObject noticeItem(qint64 msgid, int group, const QString& title, const QString& groupName = {}) {
    return QJsonObject{{"code", 2},
                       {"msgid", QString::number(msgid)},
                       {"version", msgid},
                       {"read_state", 0},
                       {"content", compact(QJsonObject{{"tpl_id", "t1"},
                                                       {"title", title},
                                                       {"msg_type", group},
                                                       {"msg_type_name", groupName},
                                                       {"time", 1700000000.9}})}};
}

// Makes every insert or update of a per-user table that matches the condition (SQL over NEW) fail,
// as a damaged page or a full disk would, until allowWritesOf() or the store closes.
inline bool failWritesOf(const QString& table, const QString& condition) {
    // The triggers are temporary and belong to this connection, so writes made through another one
    // are not refused. ABORT undoes the failing statement but leaves an open transaction in place.
    // Table and condition are pasted into the SQL as they are, for example NEW.msgid = 7. The
    // result is false without a database or when a trigger of that name already exists.
    const auto database = RVDatabaseManager::userDatabaseForTransactionUse();
    bool made = database != nullptr;
    for (const char* event : {"INSERT", "UPDATE"}) {
        made = made && database->execute(QStringLiteral("CREATE TEMP TRIGGER fail_%1_%2 BEFORE %2 ON main.%1 "
                                                        "WHEN %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                             .arg(table, QLatin1String(event), condition));
    }
    return made;
}

inline void allowWritesOf(const QString& table) {
    if (const auto database = RVDatabaseManager::userDatabaseForTransactionUse()) {
        for (const char* event : {"INSERT", "UPDATE"}) {
            // The names must match those made in failWritesOf(). IF EXISTS lets this be called
            // when nothing was set to fail.
            database->execute(
                QStringLiteral("DROP TRIGGER IF EXISTS temp.fail_%1_%2").arg(table, QLatin1String(event)));
        }
    }
}

// A per-test home with the user's database open.
class SignedInStore {
public:
    SignedInStore() { RVDatabaseManager::openUserDatabaseForUid(kUid); }
    ~SignedInStore() { RVDatabaseManager::closeUserTableDatabase(); }

private:
    // Members are built before the constructor's body and destroyed after the destructor's, so the
    // home is there before the database opens and until it has closed.
    testing_support::TempHome m_home;
};

// Records the notifications of one name posted to the main thread.
class NotificationRecorder {
public:
    // The block keeps a pointer to this recorder, so it must stay at its address; the QObject
    // member also prevents copying.
    explicit NotificationRecorder(const QString& name) {
        NotificationCenter::defaultCenter().addObserver(
            name, &m_context, [this](const Notification& n) { received.push_back(n); });
    }
    std::vector<Notification> received;

private:
    QObject m_context;
};

// Stands in for the link: keeps every request until the test answers it.
class FakeLink {
public:
    struct Request {
        QString interface;
        QVariantMap paramer;
        RVMessageCenterRequester::Completion completion;
        bool answered = false;
    };

    FakeLink() {
        // Just stores the request and returns, so the sender stays waiting until answer() is
        // called. The function holds this, which is why the destructor takes it out again.
        RVMessageCenterRequester::setTransport([this](const QString& interface, const QVariantMap& paramer,
                                                      RVMessageCenterRequester::Completion done) {
            std::lock_guard lock(m_lock);
            m_requests.push_back(std::make_shared<Request>(Request{interface, paramer, std::move(done)}));
        });
    }
    ~FakeLink() { RVMessageCenterRequester::setTransport({}); }

    // Returns a copy of the list made under the lock, while the requests themselves are shared, so
    // an answer shows in every copy. An empty name matches all interfaces.
    [[nodiscard]] std::vector<std::shared_ptr<Request>> requests(const QString& interface = {}) const {
        std::lock_guard lock(m_lock);
        std::vector<std::shared_ptr<Request>> matching;
        for (const auto& request : m_requests) {
            if (interface.isEmpty() || request->interface == interface) {
                matching.push_back(request);
            }
        }
        return matching;
    }

    // Waits (real time) for the n-th request of the interface, counting from 1.
    std::shared_ptr<Request> waitForRequest(const QString& interface, size_t n = 1) const {
        // After a timeout there are fewer than n requests and the result is null, so the caller
        // has to check it.
        testing_support::waitFor([&] { return requests(interface).size() >= n; });
        const auto matching = requests(interface);
        return matching.size() >= n ? matching[n - 1] : nullptr;
    }

    // Runs the completion at once on the calling thread and without holding m_lock, so it may send
    // another request from inside. Status 0 gives code 0 and success; another status gives code 1
    // and 失败.
    static void answer(const std::shared_ptr<Request>& request, int status, const QJsonValue& data = {}) {
        request->answered = true;
        request->completion(status, status == 0 ? 0 : 1,
                            status == 0 ? QStringLiteral("success") : QStringLiteral("失败"), data);
    }

private:
    mutable std::mutex m_lock; // guards m_requests
    std::vector<std::shared_ptr<Request>> m_requests;
};

} // namespace centre_test
