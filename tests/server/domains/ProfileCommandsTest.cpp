// Profile changes (nickname, avatar) and feedback.
#include "ServerHarness.h"

#include "Clock.h"
#include "CommandRegistry.h"
#include "PlatformServer.h"
#include "ServerContext.h"
#include "TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

// Runs the profile and feedback commands as one fixed user, straight through their handlers.
// Results are checked by asking for the user info again or by looking at the stored feedback
// table, not just from the reply.
class ProfileCommands : public ::testing::Test {
protected:
    static constexpr qint64 kUid = 10001;

    Envelope call(const QString& cmd, const QJsonObject& params) {
        const auto* command = harness.server().commands().find(cmd);
        EXPECT_NE(command, nullptr) << cmd.toStdString();
        // An unknown command becomes an error envelope, so the test fails on its checks instead of
        // dereferencing null.
        return command ? command->handler(CommandRequest{kUid, params, harness.server().context()})
                       : Envelope::error(-1, QString());
    }
    QJsonObject account() { return call("tamrino.Member.user.getUserInfo", {}).data.toObject(); }

    // Declared before the harness, so virtual time is in force when the server is built and lasts
    // until it is gone.
    VirtualTimeScope time;
    ServerHarness harness;
};

TEST_F(ProfileCommands, NicknameAndAvatarChangeApartAndShowInTheUserInfo) {
    EXPECT_EQ(account().value("reg_time").toString(), "1688169600");
    ASSERT_EQ(call("tamrino.Member.user.upUserInfo", {{"nickname", "小林😀"}}).code.toInt(), 0);
    EXPECT_EQ(account().value("nickname").toString(), "小林😀");
    const QString avatar = "http://127.0.0.1/files/avatar.png";
    // Only the avatar is sent here; the nickname set before must survive, so fields left out of a
    // change are kept and not blanked.
    ASSERT_EQ(call("tamrino.Member.user.upUserInfo", {{"head_url", avatar}}).code.toInt(), 0);
    EXPECT_EQ(account().value("head_url").toString(), avatar);
    EXPECT_EQ(account().value("nickname").toString(), "小林😀");
}

TEST_F(ProfileCommands, RefusedProfileChangesLeaveTheUserAsItWas) {
    struct Case {
        QJsonObject params;
        const char* msg;
    };
    // No params at all means nothing to change, while a field that is present but empty is a bad
    // value. The nickname of 21 letters is one over the limit of 20. Control characters, the
    // direction override U+202E and half a surrogate pair are refused as unsupported, but a name
    // made only of zero-width characters counts as empty. Avatars fail on a file scheme, on
    // excessive length and on empty text.
    for (const Case& c : {Case{{}, "没有要修改的资料"}, Case{{{"nickname", ""}}, "昵称不能为空"},
                          Case{{{"nickname", "   "}}, "昵称不能为空"},
                          Case{{{"nickname", QString(21, QLatin1Char('a'))}}, "昵称不能超过20个字"},
                          Case{{{"nickname", QStringLiteral("a\u0000b")}}, "昵称包含不支持的字符"},
                          Case{{{"nickname", "小林\n管理员"}}, "昵称包含不支持的字符"},
                          Case{{{"nickname", QStringLiteral("abc\u202Egpj.exe")}}, "昵称包含不支持的字符"},
                          Case{{{"nickname", QString(QChar(0xD800)) + "x"}}, "昵称包含不支持的字符"},
                          Case{{{"nickname", QStringLiteral("\u200B\u200D\uFEFF")}}, "昵称不能为空"},
                          Case{{{"head_url", "file:///etc/passwd"}}, "头像地址无效"},
                          Case{{{"head_url", "http://h/" + QString(1100, QLatin1Char('a'))}}, "头像地址无效"},
                          Case{{{"head_url", ""}}, "头像地址无效"}}) {
        SCOPED_TRACE(c.msg);
        const Envelope reply = call("tamrino.Member.user.upUserInfo", c.params);
        EXPECT_NE(reply.code.toInt(), 0);
        EXPECT_EQ(reply.msg, c.msg);
    }
    // Checked once after the loop: these are the values the user started with, so a refused case
    // that still wrote something would show here.
    EXPECT_EQ(account().value("nickname").toString(), "林晓");
    EXPECT_EQ(account().value("head_url").toString(), "");
}

TEST_F(ProfileCommands, FeedbackIsKeptWithItsPictures) {
    // The content keeps its outer spaces, although blank content is refused elsewhere. The
    // pictures arrive as one comma-separated text and are stored as a list; leaving "pic" out
    // stores an empty list.
    ASSERT_EQ(
        call("tamrino.Member.user.setFeedback",
             {{"type", "0"}, {"content", " 希望增加夜间模式 "}, {"pic", "http://h/u1.jpg,http://h/u2.jpg"}})
            .code.toInt(),
        0);
    ASSERT_EQ(call("tamrino.Member.user.setFeedback", {{"type", "2"}, {"content", "x"}}).code.toInt(), 0);
    const QJsonArray kept = harness.server().context().store.table("feedback");
    ASSERT_EQ(kept.size(), 2);
    const QJsonObject first = kept[0].toObject();
    EXPECT_EQ(first.value("uid").toInteger(), kUid);
    EXPECT_EQ(first.value("type").toString(), "0");
    EXPECT_EQ(first.value("content").toString(), " 希望增加夜间模式 ");
    EXPECT_EQ(first.value("pics").toArray(), (QJsonArray{"http://h/u1.jpg", "http://h/u2.jpg"}));
    EXPECT_TRUE(kept[1].toObject().value("pics").toArray().isEmpty());
}

TEST_F(ProfileCommands, FeedbackRefusesWhatTheFormCannotSend) {
    struct Case {
        QJsonObject params;
        const char* msg;
    };
    for (const Case& c :
         {Case{{{"type", "4"}, {"content", "a"}}, "请选择反馈类型"},
          Case{{{"content", "a"}}, "请选择反馈类型"},
          Case{{{"type", "1"}, {"content", "  "}}, "请填写反馈内容"},
          Case{{{"type", "1"}, {"content", QString(2001, QLatin1Char('a'))}}, "反馈内容不能超过2000字"},
          Case{{{"type", "1"}, {"content", "a"}, {"pic", "http://h/1,http://h/2,http://h/3,http://h/4"}},
               "最多上传3张图片"},
          Case{{{"type", "1"}, {"content", "a"}, {"pic", "http://h/1,"}}, "图片地址无效"},
          Case{{{"type", "1"}, {"content", "a"}, {"pic", "http://h/" + QString(300'000, QLatin1Char('p'))}},
               "图片地址无效"}}) {
        SCOPED_TRACE(c.msg);
        const Envelope reply = call("tamrino.Member.user.setFeedback", c.params);
        EXPECT_NE(reply.code.toInt(), 0);
        EXPECT_EQ(reply.msg, c.msg);
    }
    // None of the refused forms may leave an entry behind, not even one whose type and content
    // were fine and only a picture was wrong.
    EXPECT_TRUE(harness.server().context().store.table("feedback").isEmpty());
}

TEST_F(ProfileCommands, EachUserKeepsABoundedNumberOfFeedbacks) {
    // The content is the running number, so the kept range can be read off: of 150 entries the
    // first 50 are dropped, leaving 51 to 150 in the order they were sent.
    for (int i = 1; i <= 150; ++i) {
        ASSERT_EQ(call("tamrino.Member.user.setFeedback", {{"type", "3"}, {"content", QString::number(i)}})
                      .code.toInt(),
                  0);
    }
    const QJsonArray kept = harness.server().context().store.table("feedback");
    ASSERT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first().toObject().value("content").toString(), "51") << "the oldest made room";
    EXPECT_EQ(kept.last().toObject().value("content").toString(), "150");
}

} // namespace
