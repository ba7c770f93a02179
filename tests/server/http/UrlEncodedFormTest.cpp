#include "UrlEncodedForm.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<UrlEncodedForm::Field>;

} // namespace

// As the client encodes its forms (every byte but the unreserved ones as %XX, UTF-8), and as a
// browser does (a space as "+").
TEST(UrlEncodedForm, FieldsAreDecodedAsSentInOrder) {
    const struct {
        const char* body;
        Fields fields;
    } cases[] = {
        {"cmd=a.b&uid=10001", {{"cmd", "a.b"}, {"uid", "10001"}}},
        {"name=%E5%BC%A0%20%E4%B8%89", {{"name", QStringLiteral("张 三")}}},
        {"q=a+b%2Bc%26d%3De", {{"q", "a b+c&d=e"}}},
        {"a=1&&b=&c", {{"a", "1"}, {"b", ""}, {"c", ""}}},
        {"x=1&x=2", {{"x", "1"}, {"x", "2"}}},
        // A "%" that begins no byte stays as it is.
        {"p=100%&r=%zz%4", {{"p", "100%"}, {"r", "%zz%4"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const auto fields = UrlEncodedForm::parse(c.body, 10);
        ASSERT_TRUE(fields.has_value()) << c.body;
        EXPECT_EQ(*fields, c.fields) << c.body;
    }
}

TEST(UrlEncodedForm, AFormPastTheBoundOfFieldsIsRefusedWhole) {
    EXPECT_TRUE(UrlEncodedForm::parse("a=1&b=2&c=3", 3).has_value());
    EXPECT_FALSE(UrlEncodedForm::parse("a=1&b=2&c=3&d", 3).has_value());
    // Empty fields are not counted.
    EXPECT_TRUE(UrlEncodedForm::parse("&&a=1&&b=2&&c=3&&", 3).has_value());
}
