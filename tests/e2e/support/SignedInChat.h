#pragma once

#include "RVContactItem.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class RVMessageItem;
class WQSendMessageManager;

namespace testing_support {
class ServerHarness;
}

// A user signed in on the real link and upload line against an in-process platform server, with
// the per-user store open: what the end-to-end tests that send into a chat share. The link is
// signed out and the store closed when it goes.
class SignedInChat {
public:
    static constexpr int kUid = 10001;
    static constexpr qint64 kService = 90001;
    inline static const QString kSendInterface = QStringLiteral("customer.visitor.msg.send");

    explicit SignedInChat(testing_support::ServerHarness& harness, int uid = kUid);
    ~SignedInChat();
    SignedInChat(const SignedInChat&) = delete;
    SignedInChat& operator=(const SignedInChat&) = delete;

    // Logs the link in with a fresh session; false when it is not online within ten seconds.
    [[nodiscard]] bool signIn();

    // The customer service's conversation, as a chat opened on it knows it.
    [[nodiscard]] static RVContactItem serviceContact();
    // Hands the stored (queued) message to the send line.
    void send(const std::shared_ptr<RVMessageItem>& message);
    // The same, then waits until the store has it as sent.
    [[nodiscard]] bool sendAndWaitUntilSent(const std::shared_ptr<RVMessageItem>& message,
                                            int timeoutMs = testing_support::kPatienceMs);
    // The message's status as stored; 99 when it is not stored.
    [[nodiscard]] static quint64 storedStatus(const std::shared_ptr<RVMessageItem>& message);

    // The sends the server received, oldest first, and the content object of one of them.
    [[nodiscard]] QJsonArray sendRequests() const;
    [[nodiscard]] QJsonObject sentContent(int index) const;

private:
    testing_support::ServerHarness& m_harness;
    int m_uid;
    std::unique_ptr<WQSendMessageManager> m_sender;
};
