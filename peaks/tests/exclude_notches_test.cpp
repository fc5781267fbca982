#include "peaks/exclude_notches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ExcludeNotches, AreOrderedByStartAndCheckedAgainstTheRange) {
    const char* outside = "Exclude Notch must be within the primary search range. Aborting.";
    const char* malformed =
        "Exclude Notch must start below its end and must not overlap another notch. Aborting.";
    struct Case {
        const char* name;
        std::vector<ExcludeNotch> notches;
        const char* message; // null: usable
    };
    const std::vector<Case> cases = {
        {"ordered on the way", {{800.0, 850.0}, {300.0, 320.0}}, nullptr},
        {"touching notches", {{300.0, 320.0}, {320.0, 330.0}}, nullptr},
        {"below the range", {{10.0, 30.0}}, outside},
        {"past the range, either order of its limits", {{1390.0, 1500.0}}, outside},
        {"start not below end", {{600.0, 550.0}}, malformed},
        {"overlap", {{500.0, 560.0}, {550.0, 600.0}}, malformed},
        // The first notch's fault is told, whatever the later ones hold.
        {"first fault first", {{600.0, 550.0}, {10.0, 30.0}}, outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ExcludeNotch> notches = c.notches;
        RecordingSink sink;
        EXPECT_EQ(checkNotches(notches, 1400.0, 20.0, sink), c.message == nullptr);
        for (std::size_t k = 1; k < notches.size(); ++k)
            EXPECT_LE(notches[k - 1].start, notches[k].start);
        if (c.message == nullptr) {
            EXPECT_TRUE(sink.messages.empty());
        } else {
            ASSERT_EQ(sink.messages.size(), 1u);
            EXPECT_EQ(sink.messages[0].title, "Exclude Notch Value Out of Range");
            EXPECT_EQ(sink.messages[0].text, c.message);
        }
    }
}

} // namespace
