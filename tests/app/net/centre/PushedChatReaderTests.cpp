/*
 * Checks that pushed chat messages come out the same whether read straight from their text or
 * through a JSON document. The first test runs both readers on equal input and compares the
 * resulting records, and the second lists texts the direct reader must refuse. The fixture tests
 * then push items through the shared parser manager and look in the message database for what was
 * stored. The signed-in uid and the parser manager are shared state, so the tests set them up
 * first and put them back afterwards.
 */
#include "CentreTestSupport.h"

#include "RVMessageDBHelper.h"
#include "RVMessageItem.h"
#include "RVMessageParserManager.h"
#include "RVPushedMessageDecoder.h"
#include "RVSignedInUser.h"

#include "JsonText.h"

#include <gtest/gtest.h>

using namespace centre_test;

namespace {

// The item text with its content text in place of the usual {"type":0,"content":"你好"}.
QString itemWithContent(const QString& members, const QString& contentJson) {
    // The content travels as JSON inside a JSON string, so its quotes and backslashes are escaped
    // once more here. The format below puts no quotes around %2 because the appended text brings
    // its own.
    QString contentText;
    JsonText::appendString(contentText, contentJson);
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // members are not taken for a placeholder.
    return QStringLiteral("{%1,\"content\":%2}").arg(members, contentText);
}

// A chat message read straight from its text must be the very record the JSON document path
// makes of it, column for column, as stored.
TEST(PushedChatReader, ReadsAChatItemAsTheDocumentPathDoes) {
    RVSignedInUser::setUid(kUid);
    const QString ids = QStringLiteral(R"("code":5,"gid":20001,"guid":10001,"promsgid":"p1")");
    struct Case {
        const char* name;
        QString text;
    };
    // The large ids catch a detour through double: 9007199254740993 is 2^53 + 1 and would round to
    // 9007199254740992. The guid 9223372036854775807 is the largest signed 64-bit value.
    const Case cases[] = {
        {"every member",
         itemWithContent(
             ids + R"(,"msgid":"88","time":1700000088,"version":7,"state":1,"read_state":true,)"
                   R"("read_time":1700000099)",
             R"({"type":3,"content":"图","filename":"a.png","url":"http://x/a.png","size":"2048",)"
             R"("width":640,"height":"480","hb_id":12,"get_id":"g","gift_id":null,"coupon_id":5,)"
             R"("coupon_amount":"1.5","expire_time":1700000100})")},
        {"ids beyond 2^53", itemWithContent(R"("code":"5","gid":9007199254740993,"guid":9223372036854775807,)"
                                            R"("msgid":9007199254740995,"time":9007199254740997)",
                                            R"({"type":0,"content":"x"})")},
        {"escapes and a surrogate pair",
         itemWithContent(ids + R"(,"msgid":1)", R"({"type":0,"content":"a\"b\\c\n\u4f60\ud83d\ude00"})")},
        {"revoke note of the signed-in user", itemWithContent(ids + R"(,"msgid":2)", R"({"type":120})")},
        {"no guid", itemWithContent(R"("code":5,"gid":20001,"msgid":"77")", R"({"type":0,"content":"x"})")},
        {"mistyped members", itemWithContent(ids + R"(,"msgid":3,"time":"soon","state":"yes","read_state":2)",
                                             R"({"type":"text","width":true,"size":null})")},
        {"white space",
         QStringLiteral(" {\"code\" : 5 ,\n\"gid\":1, \"msgid\":4,\"content\":\" { \\\"type\\\" : 0 } \"} ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto direct = RVPushedMessageDecoder::scalarChatItem(c.text);
        // A refusal here would leave nothing to compare, and both optionals are dereferenced
        // below.
        ASSERT_TRUE(direct.has_value());
        const auto object = RVPushedMessageDecoder::objectFromText(c.text);
        ASSERT_TRUE(object.has_value());
        const auto ours = RVPushedMessageDecoder::chatMessage(*direct);
        const auto theirs = RVPushedMessageDecoder::chatMessage(*object);
        ASSERT_NE(theirs, nullptr);
        ASSERT_NE(ours, nullptr);
        // The row covers the stored columns; the parsed content map and the ids are compared
        // separately.
        EXPECT_EQ(RVMessageItem::binding().toRow(*ours), RVMessageItem::binding().toRow(*theirs));
        EXPECT_EQ(ours->contentParamer, theirs->contentParamer);
        EXPECT_EQ(RVPushedMessageDecoder::idsOf(direct->item), RVPushedMessageDecoder::idsOf(*object));
    }
    RVSignedInUser::setUid(0);
}

// Only chat messages whose item and content hold plain values take the direct way; the rest
// are read as documents, which decide on them as they always did.
TEST(PushedChatReader, LeavesOtherTextsToTheDocumentPath) {
    // Each text departs from an accepted one in one respect: another or no code, content that is
    // missing, not a string or not JSON, a nested object, a number that is fractional or too large
    // (18446744073709551616 is 2^64), a repeated key, or a trailing comma.
    const char* const texts[] = {
        R"({"code":2,"gid":1,"content":"{\"type\":0}"})",
        R"({"gid":1,"content":"{\"type\":0}"})",
        R"({"code":5,"gid":1,"content":{"type":0}})",
        R"({"code":5,"gid":1})",
        R"({"code":5,"gid":1,"content":7})",
        R"({"code":5,"gid":1,"content":"not json"})",
        R"({"code":5,"gid":1,"content":"{\"type\":0,\"location\":{\"x\":1}}"})",
        R"({"code":5,"gid":1,"msgid":1e30,"content":"{\"type\":0}"})",
        R"({"code":5,"gid":1,"msgid":18446744073709551616,"content":"{\"type\":0}"})",
        R"({"code":5,"gid":1,"duration":2.5,"content":"{\"type\":0}"})",
        R"({"code":5,"code":5,"gid":1,"content":"{\"type\":0}"})",
        R"({"code":5,"gid":1,"content":"{\"type\":0}"},)",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(RVPushedMessageDecoder::scalarChatItem(QString::fromUtf8(text)).has_value());
    }
}

// m_store is built before SetUp and destroyed after TearDown, so waiting for the parser in
// TearDown ensures that no queued item is still being handled when the store goes away.
class PushedChatStoreTest : public ::testing::Test {
protected:
    void SetUp() override { RVMessageParserManager::shared().setItemPause(0); }
    void TearDown() override {
        RVMessageParserManager::shared().waitUntilIdle();
        RVMessageParserManager::shared().updateParserState(0);
    }
    SignedInStore m_store;
};

// Whichever way an item is read, the limits on what may be stored hold alike.
TEST_F(PushedChatStoreTest, LimitsHoldOnBothWays) {
    const QString longGuid(65, QLatin1Char('f'));
    struct Case {
        // Serves as trace name and as lookup key, so it has to equal the promsgid in the text. The
        // "long guid" row is the exception, and its real guid is looked up separately after the
        // loop.
        const char* guid;
        QString text;
        bool stored;
    };
    const auto item = [](const QString& members) {
        return itemWithContent(QStringLiteral(R"("code":5,"gid":20001,)") + members,
                               R"({"type":0,"content":"x"})");
    };
    // The nested object in "nested content" is a shape the direct reader refuses, so that row
    // shows the document path storing an item. 9223372036854775808 is one more than a signed
    // 64-bit id can hold.
    const Case cases[] = {
        {"exact", item(R"("promsgid":"exact","msgid":9007199254740993)"), true},
        {"negative", item(R"("promsgid":"negative","msgid":-1)"), false},
        {"negative text", item(R"("promsgid":"negative text","msgid":"-1")"), false},
        {"version text", item(R"("promsgid":"version text","msgid":1,"version":"v2")"), false},
        {"beyond 64 bits", item(R"("promsgid":"beyond 64 bits","msgid":9223372036854775808)"), false},
        {"fraction", item(R"("promsgid":"fraction","msgid":1.5)"), false},
        {"long guid", item(QStringLiteral(R"("promsgid":"%1","msgid":1)").arg(longGuid)), false},
        {"nested content",
         itemWithContent(R"("code":5,"gid":20001,"promsgid":"nested content","msgid":5)",
                         R"({"type":4,"content":"here","place":{"name":"港"}})"),
         true},
        {"content not JSON",
         QStringLiteral(R"({"code":5,"gid":20001,"promsgid":"content not JSON","msgid":6,"content":"{"})"),
         false},
        {"content missing",
         QStringLiteral(R"({"code":5,"gid":20001,"promsgid":"content missing","msgid":7})"), false},
    };
    auto& parser = RVMessageParserManager::shared();
    parser.updateParserState(1);
    // Everything is sent before anything is looked up, so "nested content" also shows that refused
    // items ahead of it do not stop later ones.
    for (const Case& c : cases) {
        parser.receivedOnlineMessage(c.text);
    }
    // Without this wait, a row expected to be absent could pass merely because its item had not
    // been handled yet.
    parser.waitUntilIdle();
    testing_support::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guid);
        const auto stored = RVMessageDBHelper::selectMessageWithGuid(QString::fromUtf8(c.guid));
        EXPECT_EQ(stored != nullptr, c.stored);
    }
    EXPECT_EQ(RVMessageDBHelper::selectMessageWithGuid(longGuid), nullptr);
    const auto exact = RVMessageDBHelper::selectMessageWithGuid("exact");
    ASSERT_NE(exact, nullptr);
    // The odd last digit shows that the id was never held as a double, which would give
    // 9007199254740992.
    EXPECT_EQ(exact->msgid, 9007199254740993);
    const auto nested = RVMessageDBHelper::selectMessageWithGuid("nested content");
    ASSERT_NE(nested, nullptr);
    // If "place" were lost, toMap() would give an empty map and the comparison would fail on an
    // empty string.
    EXPECT_EQ(nested->contentParamer.value("place").toMap().value("name").toString(), QStringLiteral("港"));
}

} // namespace
