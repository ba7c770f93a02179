/*
 * Checks the text side of the emoji label without a widget: finding links, turning face codes into
 * box characters, and reducing a stored message to its display text. A code is replaced first and
 * links are then found in the result, so a link position refers to the shown text while a face
 * also records where its code stood in the source. The last test goes through the shared display
 * cache, which it has to empty first because its entries outlive a test.
 */
#include "KzEmojiDisplayCache.h"
#include "KzEmojiDisplayText.h"
#include "KzEmojiLabelRegexPlistManager.h"
#include "KzEmojiLinkDetector.h"
#include "WQMessageDisplayText.h"
#include "WQMessageSegments.h"

#include "UserSession.h"

#include <gtest/gtest.h>

namespace {

using Type = KzEmojiLabelLinkType;

// Sets the two fields that text and emoji segments need. Quotes and mentions get their other
// fields from the caller.
WQMessageSplitItem splitItem(quint64 type, const QString& content = {}) {
    WQMessageSplitItem item;
    item.messageSplitType = type;
    item.content = content;
    return item;
}

// A link without its position, so the expected lists stay short. The position is checked once, in
// found().
struct Found {
    Type type;
    QString text;
    friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Found. It makes a failed comparison print the kind and the text.
void PrintTo(const Found& found, std::ostream* out) {
    *out << int(found.type) << ":" << found.text.toStdString();
}

QList<Found> found(const QString& text, bool threeCommon = true, bool atAndPound = false) {
    QList<Found> result;
    for (const KzEmojiLink& link : KzEmojiLinkDetector::detect(text, threeCommon, atAndPound)) {
        // Cutting the range out of the source must give the reported text. This ties start and
        // length to the text for each case that passes through here.
        EXPECT_EQ(text.mid(link.start, link.length), link.text);
        result.append({link.type, link.text});
    }
    return result;
}

} // namespace

// Each row gives a text, the two switches and the links expected. Results come grouped by kind and
// not by position: in the row with both switches on, the e-mail address stands last in the text
// but first in the list, ahead of the mention and the topic.
TEST(EmojiLinkDetection, EachKindIsFoundAndAnEarlierKindWinsWhereMatchesOverlap) {
    struct Case {
        const char* text;
        bool threeCommon;
        bool atAndPound;
        QList<Found> expected;
    };
    // The wwwxlanxu.cn row guards the dot after www: a pattern that took any character there would
    // accept the x and report a link.
    const Case cases[] = {
        {"看 https://lanxu.example.com/a?b=1 吧",
         true,
         false,
         {{Type::URL, "https://lanxu.example.com/a?b=1"}}},
        {"www.lanxu.cn/goods", true, false, {{Type::URL, "www.lanxu.cn/goods"}}},
        // A top-level domain longer than four letters is read whole.
        {"见 www.lanxu.example 说明", true, false, {{Type::URL, "www.lanxu.example"}}},
        {"ftp://files.lanxu.example/a", true, false, {{Type::URL, "ftp://files.lanxu.example/a"}}},
        {"wwwxlanxu.cn", true, false, {}},
        {"写信到 kefu@lanxu.cn 谢谢", true, false, {{Type::Email, "kefu@lanxu.cn"}}},
        // The e-mail-like part of a URL's path stays inside the URL.
        {"http://a.com/u/bob@mail.com", true, false, {{Type::URL, "http://a.com/u/bob@mail.com"}}},
        {"电话13800000001", true, false, {{Type::PhoneNumber, "13800000001"}}},
        {"0571-88886666 或 138 0000 0002",
         true,
         false,
         {{Type::PhoneNumber, "0571-88886666"}, {Type::PhoneNumber, "138 0000 0002"}}},
        // Mentions and topics only when asked; an e-mail address keeps its at sign.
        {"@张三 #新品# a@b.com", true, false, {{Type::Email, "a@b.com"}}},
        {"@张三 #新品# a@b.com",
         true,
         true,
         {{Type::Email, "a@b.com"}, {Type::At, "@张三"}, {Type::PoundSign, "#新品#"}}},
        // Without the three common kinds a URL is text while mentions still are links.
        {"https://x.cn @李四", false, true, {{Type::At, "@李四"}}},
        {"[微笑]", true, true, {}},
    };
    for (const Case& c : cases) {
        // Names the text in a failure, since the rows share one EXPECT line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(found(QString::fromUtf8(c.text), c.threeCommon, c.atAndPound), c.expected);
    }
}

// Each text hides the eleven digits of a mobile number in a longer run: in the middle of the first
// and the last, at the end of the second, at the start of the third. Digits on either side must
// therefore rule the match out.
TEST(EmojiLinkDetection, DigitsInsideALongerNumberAreNeverAPhoneLink) {
    const char* orderNumbers[] = {
        "订单号 20231213800123456789 已发货",
        "单号2023121313800000001",
        "流水 138000000012345",
        "编号 91380000000123",
    };
    for (const char* text : orderNumbers) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(found(QString::fromUtf8(text)).isEmpty());
    }
    // A phone number next to letters or punctuation is still one.
    EXPECT_EQ(found(QStringLiteral("tel:13800000001。")), QList<Found>({{Type::PhoneNumber, "13800000001"}}));
}

// The string form is the name of the kind, an arrow and the text, as in phoneNumber->138. It
// carries no position, so only kind and text can be read back.
TEST(EmojiLinkDetection, ReplacementStringsCarryTheKindAndTheTextBack) {
    // Casting the index works as long as the kinds are numbered from 0 without gaps up to
    // kTypeCount, so a new kind is covered once it is counted.
    for (int i = 0; i < KzEmojiLinkDetector::kTypeCount; ++i) {
        const KzEmojiLink link{Type(i), 0, 3, QStringLiteral("abc")};
        const auto parsed = KzEmojiLinkDetector::parseReplacementString(link.replacementString());
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->first, Type(i));
        EXPECT_EQ(parsed->second, QStringLiteral("abc"));
    }
    EXPECT_EQ(KzEmojiLink({Type::PhoneNumber, 0, 0, "138"}).replacementString(),
              QStringLiteral("phoneNumber->138"));
    // A kind name outside the known ones gives no result instead of falling back to some default
    // kind.
    EXPECT_FALSE(KzEmojiLinkDetector::parseReplacementString(QStringLiteral("tel->138")));
}

// Follows the two positions kept for a face. The code [微笑] starts at 1 and is four characters long
// in the source, but takes one character in the shown text.
TEST(EmojiDisplayText, KnownCodesBecomeOneBoxEachAndUnknownOnesStayText) {
    const auto display =
        KzEmojiDisplayTextBuilder::build(QStringLiteral("好[微笑][不存在]看www.lanxu.cn[酷]"), {});
    const QChar box(0xFFFC);
    EXPECT_EQ(display.string, QStringLiteral("好") + box + QStringLiteral("[不存在]看www.lanxu.cn") + box);
    ASSERT_EQ(display.faces.size(), 2);
    EXPECT_EQ(display.faces.at(0).name, QStringLiteral("微笑"));
    EXPECT_EQ(display.faces.at(0).position, 1);
    EXPECT_EQ(display.faces.at(0).sourceStart, 1);
    EXPECT_EQ(display.faces.at(0).sourceLength, 4);
    EXPECT_EQ(display.faces.at(1).name, QStringLiteral("酷"));
    // Links are found in what is shown: positions count a face as one character.
    ASSERT_EQ(display.links.size(), 1);
    // In the source the address starts at 11. The face shortens the text before it by three
    // characters, which gives 8.
    EXPECT_EQ(display.links.at(0).start, 8);
    EXPECT_EQ(display.links.at(0).text, QStringLiteral("www.lanxu.cn"));

    // With faces disabled the code stays exactly as typed, although it is a listed one.
    KzEmojiDisplayOptions plain;
    plain.disableEmoji = true;
    EXPECT_EQ(KzEmojiDisplayTextBuilder::build(QStringLiteral("[微笑]"), plain).string,
              QStringLiteral("[微笑]"));
}

// Covers the two ways to match a code: against known beginnings in the face list, and as a whole
// through a pattern and list set by the label.
TEST(EmojiDisplayText, AKnownBeginningOfACodeShowsItsFaceThenTheRestAsText) {
    // A face list whose keys are code beginnings, as older lists had them.
    KzEmojiDisplayOptions options;
    // The second key is a longer beginning that also fits the second code, so the result shows
    // which of the two is preferred.
    options.faceDictionary = std::make_shared<const QHash<QString, QString>>(
        QHash<QString, QString>{{"[ab", "ab"}, {"[abcdefghi", "long"}});
    // In [abz] the key [ab covers three characters and z] is left as text. In [abcdefghijk] the
    // same key matches first, which leaves cdefghijk] and never reaches the longer key.
    const auto display = KzEmojiDisplayTextBuilder::build(QStringLiteral("x[abz]y[abcdefghijk]"), options);
    ASSERT_EQ(display.faces.size(), 2);
    EXPECT_EQ(display.faces.at(0).name, QStringLiteral("ab"));
    EXPECT_EQ(display.faces.at(0).sourceLength, 3);
    EXPECT_EQ(display.faces.at(1).name, QStringLiteral("ab")); // the shortest known beginning wins
    EXPECT_EQ(display.string, QStringLiteral("x\uFFFCz]y\uFFFCcdefghijk]"));

    // A label's own pattern takes whole codes only, and without its list finds none.
    options.customPattern = KzEmojiLabelRegexPlistManager::sharedInstance().regularExpressionForRegex(
        QStringLiteral(R"(\[[a-z]+\])"));
    // The pattern matches [abz] as a whole, but the list only has its beginning [ab, so no face is
    // found. Adding the full code as a key gives one.
    options.customDictionary = options.faceDictionary;
    EXPECT_TRUE(KzEmojiDisplayTextBuilder::build(QStringLiteral("[abz]"), options).faces.isEmpty());
    options.customDictionary =
        std::make_shared<const QHash<QString, QString>>(QHash<QString, QString>{{"[abz]", "z"}});
    EXPECT_EQ(KzEmojiDisplayTextBuilder::build(QStringLiteral("[abz]"), options).faces.size(), 1);
    // The face list is still set here. With a custom pattern it does not step in for the missing
    // custom list.
    options.customDictionary = nullptr;
    EXPECT_TRUE(KzEmojiDisplayTextBuilder::build(QStringLiteral("[abz]"), options).faces.isEmpty());

    // A pattern that does not compile and a list name that does not exist both give an empty
    // result, so callers have to test it before use.
    auto& manager = KzEmojiLabelRegexPlistManager::sharedInstance();
    EXPECT_FALSE(manager.regularExpressionForRegex(QStringLiteral("[a-")));
    EXPECT_FALSE(manager.emojiDictForKey(QStringLiteral("none.plist")));
    const auto listed = manager.emojiDictForKey(QStringLiteral("EmojisList.plist"));
    ASSERT_TRUE(listed);
    EXPECT_EQ(manager.emojiDictForKey(QStringLiteral("EmojisList.plist")), listed);
}

// Builds a stored message from five segments. The quote vanishes from the display text, the
// mention turns into @ and its name, and the emoji segment becomes a bracketed code like the one
// typed inside the last text.
TEST(EmojiDisplayText, SegmentContentShowsFacesAndMentionsWithoutTheQuote) {
    WQMessageSplitItem quote = splitItem(WQMessageSplitItem::Quote, "原来的话");
    quote.atUid = "10002";
    quote.applyMsgid = "77";
    quote.applyTime = "1700000000";
    WQMessageSplitItem mention = splitItem(WQMessageSplitItem::Mention);
    mention.atUid = "10003";
    mention.atName = "王五";
    const QString content = WQMessageSegments::join({
        quote,
        splitItem(WQMessageSplitItem::Text, "你好"),
        mention,
        splitItem(WQMessageSplitItem::Emoji, "微笑"),
        splitItem(WQMessageSplitItem::Text, "[酷]再见"),
    });
    EXPECT_EQ(WQMessageDisplayText::displayText(content), QStringLiteral("你好@王五[微笑][酷]再见"));
    // Text that was never joined from segments passes through unchanged, and a null string gives
    // an empty one.
    EXPECT_EQ(WQMessageDisplayText::displayText(QStringLiteral("plain [微笑]")),
              QStringLiteral("plain [微笑]"));
    EXPECT_EQ(WQMessageDisplayText::displayText(QString()), QString());

    auto& cache = KzEmojiDisplayCache::shared();
    // The cache is shared by the whole process, so entries left by other tests would spoil the
    // counts below.
    cache.removeAll();
    const auto first = cache.messageDisplayText(content, {});
    EXPECT_EQ(first->faces.size(), 2);
    // Asking again with the same content and options gives back the entry made before.
    EXPECT_EQ(cache.messageDisplayText(content, {}), first);
    // Other options are another entry; a logout empties the cache.
    KzEmojiDisplayOptions noLinks;
    noLinks.threeCommon = false;
    EXPECT_NE(cache.messageDisplayText(content, noLinks), first);
    // One content under two sets of options makes two entries, and the repeated request above
    // added none.
    EXPECT_EQ(cache.count(), 2);
    UserSession::end();
    EXPECT_EQ(cache.count(), 0);
}
