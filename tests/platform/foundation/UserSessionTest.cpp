#include "UserSession.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>

namespace {

class RecordingService : public UserSessionService {
public:
    RecordingService(QString name, QStringList& log) : m_name(std::move(name)), m_log(log) {}
    void userSessionDidEnd() override {
        m_log << m_name;
        if (onEnd) {
            onEnd();
        }
    }
    std::function<void()> onEnd;

private:
    QString m_name;
    QStringList& m_log;
};

TEST(UserSession, EndTellsEveryServiceOnceInOrderAndRetiresTheToken) {
    QStringList log;
    RecordingService first("first", log);
    RecordingService second("second", log);
    RecordingService third("third", log);
    UserSession::addService(&first);
    UserSession::addService(&second);
    UserSession::addService(&second); // registering twice is still one registration
    UserSession::addService(&third);
    // A service that another takes out while the session ends is not called any more.
    first.onEnd = [&] { UserSession::removeService(&third); };

    const UserSession::Token before = UserSession::currentToken();
    // Work that checks its token from inside the end already sees the session over.
    bool currentDuringEnd = true;
    second.onEnd = [&] { currentDuringEnd = UserSession::isCurrent(before); };
    UserSession::end();
    EXPECT_EQ(log, (QStringList{"first", "second"}));
    EXPECT_FALSE(currentDuringEnd);
    EXPECT_FALSE(UserSession::isCurrent(before));
    EXPECT_TRUE(UserSession::isCurrent(UserSession::currentToken()));

    UserSession::removeService(&first);
    UserSession::removeService(&second);
    log.clear();
    UserSession::end();
    EXPECT_TRUE(log.isEmpty());
}

} // namespace
