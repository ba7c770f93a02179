#pragma once

#include "ClientProcess.h"

#include <QString>
#include <QStringList>

#include <functional>

class UINavigationController;
class WQMT_BaseChatController;

// A client process that is the whole application, signed in as the user its test names on the home
// and server its test gives, as a home signed in by an earlier run starts. Once the link's first
// sync is done it shows the messages tab and says "ready"; then it answers the test's commands
// until it is told "quit".
class SignedInAppClient {
public:
    // What a client signed in as uid with session is started with (ClientProcess's variables).
    [[nodiscard]] static ClientProcess::Variables variables(qint64 uid, const QString& session);

    // In the client, before the application starts: its home as a sign-in in an earlier run left it,
    // the account row stored and the privacy policy agreed.
    [[nodiscard]] static bool signInHome(qint64 uid, const QString& session);
    // In the client: runs the application for at most lifetimeMs, handing each command after
    // "ready" to answer, split at its spaces; false when this program is not running as a client.
    static bool run(const std::function<void(const QStringList& words)>& answer, int lifetimeMs);
    // In the client, while it runs: the messages tab.
    [[nodiscard]] static UINavigationController* messagesStack();
    // In the client, while it runs: taps the conversation's row in the chat list, as a person does
    // once it is there, and waits until the chat shows its messages; the chat, or null.
    static WQMT_BaseChatController* openChatByRow(qint64 peer, int patienceMs);
};
