/*
 * Checks compareVersions() on a table of version pairs, each compared in both directions.
 */
#include "utils/version_compare.h"

#include <gtest/gtest.h>

TEST(CompareVersions, SuffixesPiecesAndMissingPieces)
{
    struct Case {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"0.6.8", "0.6.8", 0},
        {"0.6.8", "0.6.8.0", 0},
        {"0.6.8", "0.6.8-rc1", 0},
        {"0.6.8", "0.6.8+7", 0},
        {"0.6.8", " 0.6.8 ", 0},
        {"0.6.8", "0.6.9", -1},
        {"0.6.8", "0.6.10", -1},
        {"0.6.8", "0.7", -1},
        {"0.6.8", "1.0.0", -1},
        {"0.6.9", "0.6.8", 1},
        {"0.6.8", "0.0.0", 1},
        {"v1.2", "1.2", 0},       // only the digits of a piece count
        {"1.x.3", "1.0.3", 0},    // a piece without digits is 0
        {"", "0", 0},
        {"1.2-beta.5", "1.2", 0},  // "-" cuts before the dots are read
        {"1.2+b-1", "1.2", 0},
        {"0.6.008", "0.6.8", 0},
        {"99999999999999999999999", "99999999999999999999998", 1},  // no overflow
        {"1.0.0.1", "1", 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the two must flip the sign, and equal versions must stay at 0.
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}
