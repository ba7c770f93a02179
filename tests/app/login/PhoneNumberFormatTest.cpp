// The phone field's digit filter and 3-4-4 grouping with the cursor kept in place.
#include "RVLoginAccountController.h"

#include <gtest/gtest.h>

TEST(PhoneNumberFormat, KeepsDigitsAndGroupsThemWithTheCursorWhereTheUserLeftIt) {
    struct Case {
        const char* typed;
        int cursor;
        const char* digits;
        int cursorAfterFilter;
        const char* grouped;
        int cursorAfterGrouping;
    };
    const Case cases[] = {
        {"", 0, "", 0, "", 0},
        {"138", 3, "138", 3, "138", 3},
        {"1380", 4, "1380", 4, "138 0", 5},
        {"13800000001", 11, "13800000001", 11, "138 0000 0001", 13},
        {"138-0000-0001", 13, "13800000001", 11, "138 0000 0001", 13},    // pasted with hyphens
        {"138 0000 0001", 5, "13800000001", 4, "138 0000 0001", 5},       // cursor after the 4th digit
        {"138 00a00 0001", 7, "13800000001", 5, "138 0000 0001", 6},      // a letter typed mid-number
        {"１３８00000001", 3, "00000001", 0, "000 0000 1", 0},            // wide digits are not 0-9
        {"138 0000 00011", 14, "138000000011", 12, "138 0000 00011", 14}, // 12 digits: the caller undoes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        int cursor = c.cursor;
        const QString digits = RVLoginAccountController::removeNonDigits(QString::fromUtf8(c.typed), &cursor);
        EXPECT_EQ(digits, QString::fromUtf8(c.digits));
        EXPECT_EQ(cursor, c.cursorAfterFilter);
        const QString grouped =
            RVLoginAccountController::insertSpacesEveryFourDigitsIntoString(digits, &cursor);
        EXPECT_EQ(grouped, QString::fromUtf8(c.grouped));
        EXPECT_EQ(cursor, c.cursorAfterGrouping);
    }
}
