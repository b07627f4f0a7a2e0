#include "utils/header_safe_value.h"

#include <gtest/gtest.h>

#include <QString>

TEST(HeaderSafeValue, KeepsPrintableAsciiAndPlainFormsOfCommonMarks)
{
    const struct {
        const char *text;  // UTF-8
        const char *expected;
    } cases[] = {
        {"", ""},
        {"TEST-PC - Windows 10.0.19045", "TEST-PC - Windows 10.0.19045"},
        // An all-Chinese computer name leaves the part from the dash on.
        {"张三的电脑 - Windows 10.0.19045", "- Windows 10.0.19045"},
        // Curly quotes, full-width brackets and commas become plain; Chinese inside is dropped.
        {"张三\u2019s电脑\uFF08办公\uFF09\uFF0C新", "'s(),"},
        {"\u201CAlice\u201D \u2018PC\u2019", "\"Alice\" 'PC'"},
        {"A\u2013B\u2014C", "A-B-C"},
        {"\u00A0 PC\u00A0", "PC"},
        // Both halves of a surrogate pair go, as do control characters.
        {"PC\U0001F600\t\r\nX", "PCX"},
        {"电脑", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(headerSafeValue(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
