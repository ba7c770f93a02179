// Money text: read as whole cents, written with two decimals, never through a float.
#include "DecimalText.h"

#include <gtest/gtest.h>

TEST(DecimalText, ReadsAmountsAsWholeCents) {
    struct Case {
        const char* text;
        std::optional<qint64> cents;
    };
    const Case cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {"12.50", 1250},
        {"0.01", 1},
        {"0", 0},
        {"0.00", 0},
        {"007.10", 710},
        {"999999999999999.99", 99999999999999999},
        {"", std::nullopt},
        {".5", std::nullopt},
        {"12.", std::nullopt},
        {"1.234", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", std::nullopt},
        {"1.2.3", std::nullopt},
        {"１２", std::nullopt},
        {"abc", std::nullopt},
        {"1000000000000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalText::toCents(QString::fromUtf8(c.text)), c.cents);
    }
}

TEST(DecimalText, SumsAndComparesExactlyWhereFloatsDoNot) {
    // 0.1 + 0.2 != 0.3 in floating point; in cents it is exact.
    EXPECT_EQ(*DecimalText::toCents("0.1") + *DecimalText::toCents("0.2"), *DecimalText::toCents("0.3"));
    // A balance that a float cannot hold (16777217.01 reads as 16777216 in single precision).
    EXPECT_GT(*DecimalText::toCents("16777217.01"), *DecimalText::toCents("16777217.00"));
    EXPECT_EQ(DecimalText::fromCents(1250), "12.50");
    EXPECT_EQ(DecimalText::fromCents(5), "0.05");
    EXPECT_EQ(DecimalText::fromCents(0), "0.00");
    EXPECT_EQ(DecimalText::fromCents(-250), "-2.50");
    EXPECT_EQ(DecimalText::fromCents(*DecimalText::toCents("1677721701.07")), "1677721701.07");
}

// As few decimals as the amount needs, as amounts are shown, and still exact where a float is not.
TEST(DecimalText, WritesAnAmountWithTheDecimalsItNeeds) {
    struct Case {
        qint64 cents;
        const char* text;
    };
    for (const Case& c :
         {Case{1250, "12.5"}, Case{3000, "30"}, Case{2500, "25"}, Case{1225, "12.25"}, Case{5, "0.05"},
          Case{10, "0.1"}, Case{0, "0"}, Case{100, "1"}, Case{123456789, "1234567.89"}}) {
        EXPECT_EQ(DecimalText::fromCentsShortest(c.cents), c.text) << c.cents;
    }
}

TEST(DecimalText, PositiveAmountsAndTypingPrefixes) {
    for (const char* text : {"0.01", "1", "0.5", "12.50"}) {
        EXPECT_TRUE(DecimalText::isPositive(text)) << text;
    }
    for (const char* text : {"", "0", "0.00", "0.", ".", "abc", "-1"}) {
        EXPECT_FALSE(DecimalText::isPositive(text)) << text;
    }
    for (const char* text : {"", "1", "12.", ".", ".5", "12.50"}) {
        EXPECT_TRUE(DecimalText::isTypingPrefix(text)) << text;
    }
    for (const char* text : {"12.505", "1.2.", "a", "-", "1 "}) {
        EXPECT_FALSE(DecimalText::isTypingPrefix(text)) << text;
    }
}
