#include "formula/class_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ClassFilter, ParseClassReadsTheHeteroatomCounts) {
    struct Case {
        std::string text;
        int n, o, s, v, ni;
    };
    const Case cases[] = {
        {"N1 O2 S1 V1 Ni1 ", 1, 2, 1, 1, 1},
        {"HC", 0, 0, 0, 0, 0},
        {"", 0, 0, 0, 0, 0},
        {"N", 0, 0, 0, 0, 0},   // a symbol at the very end: no count to read
        {"Nix", 0, 0, 0, 0, 0}, // nickel without digits
        {"Ni12", 0, 0, 0, 0, 12},
        {", N2 O10 S3", 2, 10, 3, 0, 0},
        {"O99999999999", 0, 2147483647, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The text is handed over without a terminator behind it, so reading past its end
        // would show under the sanitizers.
        const std::string copy = c.text;
        const ClassCounts counts = ParseClass(std::string_view(copy.data(), copy.size()));
        EXPECT_EQ(counts.nitrogen, c.n);
        EXPECT_EQ(counts.oxygen, c.o);
        EXPECT_EQ(counts.sulfur, c.s);
        EXPECT_EQ(counts.vanadium, c.v);
        EXPECT_EQ(counts.nickel, c.ni);
    }
}

TEST(ClassFilter, UseBodyFilterAcceptsAndRefusesByLimitsAndSwitches) {
    BodyFilterLimits limits;
    limits.nitrogen = 1;
    limits.oxygen = 2;
    limits.sulfur = 1;
    limits.vanadium = false;
    limits.nickel = false;
    struct Case {
        const char* text;
        bool vanadium, nickel, pass;
    };
    const Case cases[] = {
        {"HC", false, false, true},
        {"N1 O2 S1", false, false, true}, // every limit reached, none
                                          // exceeded
        {"N2", false, false, false},
        {"O3", false, false, false},
        {"S2", false, false, false},
        {"N1 V1", false, false, false},
        {"N1 V1", true, false, true},
        {"Ni1", false, false, false},
        {"Ni1", false, true, true},
        {"V1 Ni1", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        limits.vanadium = c.vanadium;
        limits.nickel = c.nickel;
        EXPECT_EQ(UseBodyFilter(c.text, limits), c.pass);
    }
    // A filter that was never set up refuses nothing.
    EXPECT_TRUE(UseBodyFilter("N9 O20 S5 V1 Ni1", BodyFilterLimits{}));
    EXPECT_EQ(ThreeTerm(), 0);
}

} // namespace
