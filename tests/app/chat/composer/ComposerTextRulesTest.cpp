/*
 * Checks the composer's text rules on plain strings, with no widget involved. The first tests
 * measure the end of a text and the place to cut it, in UTF-16 units as QString counts them. The
 * later ones follow an attributed text as it is split into runs and the runs are joined into the
 * outgoing message string.
 */
#include "WQAttributedStringHelper.h"
#include "WQComposerTextRules.h"
#include "WQMessageUtility.h"

#include <gtest/gtest.h>

namespace {
// Entries carry their brackets and exact case, which is why "[ok]" finds no match in the list.
const QStringList kFaces{QStringLiteral("[微笑]"), QStringLiteral("[OK]")};
}

TEST(ComposerTextRulesTest, OnlyAKnownFaceThatEndsTheTextCountsAsOneToken) {
    struct Case {
        QString text;
        // UTF-16 units including both brackets, so 4 for "[微笑]"; 0 when no known face ends the
        // text.
        qsizetype length;
    };
    const Case cases[] = {
        {QStringLiteral("ab[微笑]"), 4},
        {QStringLiteral("[ok]"), 0}, // matched case-insensitively, but not in the list
        {QStringLiteral("[OK]"), 4},
        {QStringLiteral("[微笑]x"), 0},
        {QStringLiteral("[微笑]]"), 0}, // the last match stops before the end
        {QStringLiteral("[a b]"), 0},   // a space is no face character
        {QString(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WQComposerTextRules::faceTokenLengthAtEnd(c.text, kFaces), c.length)
            << c.text.toStdString();
    }
}

TEST(ComposerTextRulesTest, TheLastCharacterIsAWholeEmojiOrPair) {
    EXPECT_EQ(WQComposerTextRules::lastComposedCharacterLength(QStringLiteral("a😀")), 2);
    // Three emoji of two units each and two joiners make 8 units, which must count as one
    // character.
    EXPECT_EQ(WQComposerTextRules::lastComposedCharacterLength(QStringLiteral("👨‍👩‍👧")),
              QStringLiteral("👨‍👩‍👧").size());
    EXPECT_EQ(WQComposerTextRules::lastComposedCharacterLength(QStringLiteral("ab")), 1);
    EXPECT_EQ(WQComposerTextRules::lastComposedCharacterLength(QString()), 0);
}

TEST(ComposerTextRulesTest, TheCutNeverSplitsASurrogatePair) {
    // The pair fills units 3 and 4. A cut at 4 would fall between its halves and moves back to 3,
    // while 5 takes the whole text.
    const QString pairAtCut = QString(3, QLatin1Char('a')) + QStringLiteral("😀");
    EXPECT_EQ(WQComposerTextRules::cutIndex(pairAtCut, 4), 3);
    EXPECT_EQ(WQComposerTextRules::cutIndex(pairAtCut, 5), 5);
    EXPECT_EQ(WQComposerTextRules::cutIndex(QStringLiteral("abcdef"), 4), 4);
    EXPECT_EQ(WQComposerTextRules::cutIndex(QStringLiteral("ab"), 4), 2);
}

TEST(ComposerTextRulesTest, KnownFacesOfTheTypedTextGoOutAsEmojiAndChipsAsMentions) {
    RichAttributedString text(QStringLiteral("ab [微笑][x]"));
    // Inserting at text.length() puts the chip last; the 2 comes back as attachmentType of the
    // fourth run.
    WQAttributedStringHelper::attachATContent(text, {{"UID", "7"}, {"NAME", "Li"}}, text.length(), 2, false);
    const QList<WQInputTextRun> runs = WQComposerTextRules::inputRuns(text, kFaces);
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].text, QStringLiteral("ab "));
    EXPECT_EQ(runs[1].emojiFileName, WQComposerTextRules::kFaceFilePrefix + QStringLiteral("微笑"));
    EXPECT_EQ(runs[2].text, QStringLiteral("[x]")) << "an unknown token stays text";
    EXPECT_EQ(runs[3].attachmentType, 2);
    EXPECT_EQ(runs[3].atParamer.value("NAME").toString(), QStringLiteral("Li"));
    // Faces and mentions become JSON objects closed by ".^|", while plain text stands between them
    // as it is. The upper-case keys UID and NAME go out in lower case.
    EXPECT_EQ(WQMessageUtility::factoryMessageContentWithAttributedStr(runs),
              QStringLiteral(R"(ab {"msg":"微笑","type":"2"}.^|[x]{"name":"Li","type":"10","uid":"7"}.^|)"));
}

TEST(ComposerTextRulesTest, AReplyLeadsWithTheQuoteEvenBeforeAnEmoji) {
    // The ids and the time go in as numbers and come out as quoted strings.
    const auto quote =
        WQComposerTextRules::quoteItem(90001, 123456789012345, 1700000000, QStringLiteral("在吗"));
    EXPECT_EQ(
        WQComposerTextRules::messageContent(RichAttributedString(QStringLiteral("[微笑]ab")), kFaces, quote),
        QStringLiteral(
            R"({"id":"123456789012345","msg":"在吗","time":"1700000000","type":"9","uid":"90001"}.^|)"
            R"({"msg":"微笑","type":"2"}.^|ab)"));
    EXPECT_EQ(
        WQComposerTextRules::messageContent(RichAttributedString(QStringLiteral("  ")), kFaces, std::nullopt),
        QStringLiteral("  "))
        << "spaces go out unchanged";
}
