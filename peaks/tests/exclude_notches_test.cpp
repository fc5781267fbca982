/*
 * Runs checkNotches on a table of notch lists and compares its return value, the order it leaves
 * behind and the messages gathered by a recording sink. The list is changed in place, so both the
 * verdict and the reordered list count as results. A separate two-notch list then shows that the
 * ends travel with their starts.
 */
#include "peaks/exclude_notches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExcludeNotches, AreOrderedAndRefusedOnlyWhenSeveralStartBelowTheRange) {
    struct Case {
        const char* name;
        std::vector<ExcludeNotch> notches;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"ordered on the way, the end moving with its start", {{800.0, 850.0}, {300.0, 320.0}}, true},
        {"lowest start below the range", {{500.0, 510.0}, {10.0, 30.0}}, false},
        // One notch is never checked.
        {"a single notch below the range", {{10.0, 30.0}}, true},
        // Nothing but the lowest start is checked.
        {"ends past the range, reversed limits, overlaps",
         {{1390.0, 1500.0}, {600.0, 550.0}, {590.0, 700.0}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check reorders its argument, so each const case is copied first.
        std::vector<ExcludeNotch> notches = c.notches;
        RecordingSink sink;
        // The range entered high to low: its lower limit, 20, counts.
        EXPECT_EQ(checkNotches(notches, 1400.0, 20.0, sink), c.usable);
        // Refused lists must come back ordered too: 500, 10 becomes 10, 500. A single notch gives
        // no pair to compare.
        for (std::size_t k = 1; k < notches.size(); ++k)
            EXPECT_LE(notches[k - 1].start, notches[k].start);
        if (c.usable) {
            EXPECT_TRUE(sink.messages.empty());
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].title, "Exclude Notch Value Out of Range");
            EXPECT_EQ(sink.messages[0].text,
                      "Exclude Notch must be within the primary search range. Aborting.");
        }
    }
    // The loop above compares starts only and would miss ends left in their old places.
    std::vector<ExcludeNotch> notches = {{800.0, 850.0}, {300.0, 320.0}};
    SilentSink silent;
    checkNotches(notches, 20.0, 1400.0, silent);
    EXPECT_EQ(notches[0].end, 320.0);
    EXPECT_EQ(notches[1].end, 850.0);
}

} // namespace
