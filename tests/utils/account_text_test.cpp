#include "utils/password_strength.h"
#include "utils/phone_mask.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(PasswordStrength, ScoresLengthMixAndOtherCharacters)
{
    const struct {
        const char *password;
        int score;
    } cases[] = {
        {"", 0},
        {"12345", 0},  // short, digits only
        {"abcdef", 1},  // six lower-case letters
        {"abc123", 2},  // letters and digits
        {"abcdefghij", 2},  // ten letters
        {"ab12!@cd34", 3},  // capped from 4
        {"六个中文字符", 2},  // non-ASCII counts as other
        {"a b", 1},  // a space counts as other
        {"ABC", 0},
        {"abcde1", 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(passwordStrengthScore(QString::fromUtf8(c.password)), c.score) << c.password;
}

TEST(PasswordStrength, CountsUtf16Units)
{
    // Three emoji are six UTF-16 units: long enough for the first point.
    EXPECT_EQ(passwordStrengthScore(QString::fromUtf8("😀😀😀")), 2);
}

TEST(PhoneMask, HidesTheMiddleFourOfElevenOnly)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"13812345678", "138****5678"},
        {"+8613812345678", "+8613812345678"},
        {"138123456789", "138123456789"},
        {"1381234567", "1381234567"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskPhone(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
