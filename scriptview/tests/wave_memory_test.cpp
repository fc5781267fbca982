// The waveform size of an excitation and the check of the waveform memory over a script.
#include "scriptview/wave_memory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ScriptEvent excitation(int mode) {
    ScriptEvent e;
    e.excitation = ExciteRecord{};
    e.excitation->mode = mode;
    return e;
}

ScriptEvent chirp(double low, double high, float rate = 1000.0f, double clock = 25000000.0) {
    ScriptEvent e = excitation(kExciteChirp);
    e.excitation->lowFrequency = low;
    e.excitation->highFrequency = high;
    e.excitation->sweepRate = rate;
    e.excitation->clockRate = clock;
    return e;
}

// An MS/MS excitation of exactly points points.
ScriptEvent ofSize(int points) {
    ScriptEvent e = excitation(kExciteMsms);
    e.excitation->msms.dataCount = points;
    return e;
}

ScriptEvent swift(int points) {
    ScriptEvent e = excitation(kExciteSwift);
    e.excitation->swift = SwiftRecord{0.0, points, "w.swf"};
    return e;
}

ScriptEvent gap() {
    ScriptEvent e;
    e.time = 0.1;
    return e;
}

// One major loop with one table of the events, excitations kept apart by plain events.
ScriptRecord scriptOf(const std::vector<ScriptEvent>& excitations) {
    ScriptRecord s;
    s.loops.resize(1);
    s.loops[0].tables.resize(1);
    for (const ScriptEvent& e : excitations) {
        s.loops[0].tables[0].events.push_back(e);
        // The plain event after each excitation keeps the adjacency warning out of the sink, so a
        // case can expect exactly one message or none. It also puts excitation k at event index
        // 2k.
        s.loops[0].tables[0].events.push_back(gap());
    }
    return s;
}

TEST(WaveSize, ByExcitationMode) {
    EXPECT_EQ(Check_Wave_Size(chirp(100000.0, 600000.0)), 12500);
    // A downward sweep has the same size as the upward one: 500000 x 25000000 / (1000 x 1e6) =
    // 12500.
    EXPECT_EQ(Check_Wave_Size(chirp(600000.0, 100000.0)), 12500);
    EXPECT_EQ(Check_Wave_Size(swift(100000)), 100000);
    EXPECT_EQ(Check_Wave_Size(excitation(kExciteSwift)), 0); // no SWIFT record
    ScriptEvent single = excitation(kExciteSingleFrequency);
    // A power of two is exact in binary, so the product with the record's default clock rate of
    // 25000000 brings no rounding error into the truncation.
    single.excitation->length = 0.0009765625;  // 2^-10 s
    EXPECT_EQ(Check_Wave_Size(single), 24414); // whole part of 24414.0625
    EXPECT_EQ(Check_Wave_Size(ofSize(70000)), 70000);
    EXPECT_EQ(Check_Wave_Size(gap()), -1);
}

TEST(ArbMemory, PlacesWaveformsAndReportsWhatDoesNotFit) {
    const std::string overrun =
        "Current waveform config overruns waveform memory. Some waveforms not created.";
    const std::string twoLarge =
        "Sequence can not contain two or more waveforms with greater than 64K data points each.";
    const std::string tooLarge = "Current waveform exceeds the 1MB limit of the arb and can not be created.";
    struct Case {
        std::string name;
        std::vector<ScriptEvent> events;
        int failingAt; // index of the excitation whose message comes, -1 none
        std::string text;
        int available;
        bool pageZero;
    };
    std::vector<Case> cases;
    cases.push_back({"one chirp", {chirp(100000.0, 600000.0)}, -1, "", 15, false});
    // 100000 points need two pages, and so do 70000. The first waveform is placed, so pageZero is
    // true although the check fails.
    cases.push_back({"SWIFT then a large chirp", {swift(100000), ofSize(70000)}, 1, twoLarge, -1, true});
    // 65536 points still fit one page. Sixteen of them take pages 16 down to 1, and the
    // seventeenth finds none.
    cases.push_back(
        {"seventeen single pages", std::vector<ScriptEvent>(17, ofSize(65536)), 16, overrun, -1, false});
    // One point over a page makes a block of two, which leaves pages 16 down to 3 for singles:
    // fourteen fit, and the fifteenth, at index 15, fails.
    std::vector<ScriptEvent> afterTwo = {ofSize(65537)};
    for (int i = 0; i < 15; ++i)
        afterTwo.push_back(ofSize(1000));
    cases.push_back({"fifteen singles after two pages", afterTwo, 15, overrun, -1, true});
    // Eight pages and one single use 9 of 16, leaving 7.
    cases.push_back({"eight pages", {ofSize(8 * 65536), ofSize(1)}, -1, "", 7, true});
    // Nine pages round up to a block of 16, which needs empty memory, and the one-point waveform
    // before it already holds a page.
    cases.push_back({"sixteen pages after a single", {ofSize(1), ofSize(9 * 65536)}, 1, overrun, -1, false});
    cases.push_back({"seventeen pages", {ofSize(16 * 65536 + 1)}, 0, tooLarge, -1, false});
    for (const Case& c : cases) {
        RecordingSink sink;
        ScriptRecord s = scriptOf(c.events);
        const ArbMemoryCheck check = Check_Total_Mem_Use(s, sink);
        EXPECT_EQ(check.available, c.available) << c.name;
        EXPECT_EQ(check.memoryError, c.failingAt >= 0) << c.name;
        EXPECT_EQ(check.pageZero, c.pageZero) << c.name;
        if (c.failingAt < 0) {
            EXPECT_TRUE(sink.messages.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sink.messages.size(), 1u) << c.name;
        EXPECT_EQ(sink.messages[0].title, "Arb Memory Error!") << c.name;
        EXPECT_EQ(sink.messages[0].text, c.text) << c.name;
    }
}

TEST(ArbMemory, SinglePagesCountDownFromSixteen) {
    RecordingSink sink;
    // The block of two goes to page 0 without moving the countdown, so the last single gets 15,
    // right below the first one's 16.
    ScriptRecord s = scriptOf({ofSize(100), ofSize(2 * 65536), ofSize(100)});
    Check_Total_Mem_Use(s, sink);
    const auto& events = s.loops[0].tables[0].events;
    EXPECT_EQ(events[0].excitation->arbPage, 16);
    EXPECT_EQ(events[2].excitation->arbPage, 0);
    EXPECT_EQ(events[4].excitation->arbPage, 15);
}

TEST(ArbMemory, AdjacentExcitationsWarnEveryTime) {
    ScriptRecord s;
    s.loops.resize(1);
    s.loops[0].tables.resize(1);
    // Built by hand because scriptOf would separate the two chirps. Each has 25 points and fits
    // one page, so no memory error joins the warning.
    s.loops[0].tables[0].events = {chirp(0.0, 1000.0), chirp(0.0, 1000.0), gap()};
    // The second round checks a script that already carries page numbers from the first, so the
    // warning must not depend on an earlier check.
    for (int round = 0; round < 2; ++round) {
        RecordingSink sink;
        Check_Total_Mem_Use(s, sink);
        ASSERT_EQ(sink.messages.size(), 1u);
        EXPECT_EQ(sink.messages[0].title, "Warning!");
        EXPECT_EQ(sink.messages[0].text,
                  "You have two adjacent excite events. Unless there is a delay of at least "
                  "50 ms between them, the second will not transmit.");
    }
}

} // namespace
