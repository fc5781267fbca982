#include "plotassist/dde_reply_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using plotassist::adjustOddPositions;
using plotassist::parseCountReply;
using plotassist::parseValueReply;
using plotassist::parseValueToken;

using namespace std::string_literals;

TEST(CountReply, ReadsTheIntegerBeforeTheFirstBlank) {
    struct Case {
        std::string reply;
        int count;
    };
    const Case cases[] = {
        {"5 \0"s, 5},
        {"5 ", 5},
        {"1400 ", 1400},
        {"12", 12}, // no blank at all
        {"+7 ", 7}, // sign taken
        {"-3 ", -3},
        {"\t9 ", 9}, // leading white space other than the blank is skipped
        {" 9 ", 0},  // the reply is cut at its first blank: nothing before it
        {"", 0},
        {"\0"s, 0},
        {"abc ", 0}, // no digits
        {"- ", 0},
        {"12abc 7 ", 12}, // reading stops at the first non-digit
        {"3.9 ", 3},
        {"4 5 ", 4},
        {"2\0 99 "s, 2}, // nothing after the NUL counts
        {"99999999999999999999 ", INT_MAX},
        {"-99999999999999999999 ", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCountReply(c.reply), c.count) << '"' << c.reply << '"';
}

TEST(ValueToken, ReadsDecimalNumbersInSinglePrecision) {
    struct Case {
        std::string token;
        float value;
    };
    const Case cases[] = {
        {"1", 1.0f},
        {"-2.5", -2.5f},
        {"+2.5", 2.5f},
        {"1234.567890", 1234.56789f},
        {"1e3", 1000.0f},
        {"1.5E-2", 0.015f},
        {"2.5e+1", 25.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"0.1", 0.1f},    // rounded to the nearest float
        {"12abc", 12.0f}, // longest numeric prefix
        {"1e", 1.0f},     // exponent without digits is not part of the number
        {"1e+", 1.0f},
        {"abc", 0.0f}, // not a number at all
        {"", 0.0f},
        {"-", 0.0f},
        {".", 0.0f},
        {"inf", 0.0f}, // only decimal spellings count
        {"nan", 0.0f},
        {"0x10", 0.0f},
        // Longer than 31 characters, read whole.
        {"0.000000000000000000000000000000000123456", static_cast<float>(1.23456e-34)},
        {"123456789012345678901234567890123456.0",
         static_cast<float>(123456789012345678901234567890123456.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseValueToken(c.token), c.value) << '"' << c.token << '"';
    EXPECT_EQ(parseValueToken("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parseValueToken("-1e400"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(parseValueToken("1e-400"), 0.0f);
    // Rounded like the conversion to single precision at its upper end.
    EXPECT_EQ(parseValueToken("3.4028235e38"), std::numeric_limits<float>::max());
    EXPECT_EQ(parseValueToken("-3.40282356e38"), -std::numeric_limits<float>::max());
    EXPECT_EQ(parseValueToken("3.4028236e38"), std::numeric_limits<float>::infinity());
}

TEST(ValueReply, ParsesUpToCountTokensAndNeverPastTheText) {
    struct Case {
        std::string reply;
        int n;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"1.000000 2.000000 3.000000 \0"s, 3, {1, 2, 3}},
        {"1 2 3 4 5 ", 3, {1, 2, 3}}, // more tokens than n
        {"1 2 ", 5, {1, 2}},          // short reply: stops at the end
        {"1 2", 5, {1, 2}},           // last token without its blank
        {"1 2 \0 3 4 "s, 5, {1, 2}},  // nothing after the NUL
        {"", 3, {}},
        {"\0"s, 3, {}},
        {"1 2 3 ", 0, {}},
        {"1 2 3 ", -4, {}},
        {"1  2 ", 3, {1, 0, 2}}, // an empty token reads as 0
        {"x 7 ", 2, {0, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseValueReply(c.reply, c.n), c.values) << '"' << c.reply << "\" n=" << c.n;

    // A token far longer than any buffer is read whole.
    const std::string longToken = "1" + std::string(60, '0') + ".5e-58";
    const std::vector<float> v = parseValueReply(longToken + " 2 ", 2);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0], 100.0f);
    EXPECT_EQ(v[1], 2.0f);
}

TEST(OddPositions, ShiftOnlyWhenTheFirstPairRises) {
    struct Case {
        std::vector<float> in;
        std::vector<float> out;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {1, 3, 3, 5}},
        {{10, 11, 12, 13}, {10, 12, 12, 14}},
        {{10, 11, 14, 13, 20}, {10, 13, 14, 15, 20}}, // d from x[2] - x[0]
        {{13, 12, 11, 10}, {13, 12, 11, 10}},         // falling: as received
        {{5, 5, 9, 9}, {5, 5, 9, 9}},                 // equal first pair: not rising
        {{1, 2}, {1, 2}},                             // fewer than three values
        {{1}, {1}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> x = c.in;
        adjustOddPositions(x);
        EXPECT_EQ(x, c.out);
    }
    // d is computed in single precision.
    std::vector<float> x{0.1f, 0.2f, 0.7f};
    adjustOddPositions(x);
    EXPECT_EQ(x[1], 0.2f + (0.7f - 0.1f) * 0.5f);
}

} // namespace
