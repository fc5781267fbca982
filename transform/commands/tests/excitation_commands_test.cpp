// The excitation readers by window slot: the slot's record is read, the program's manual
// excitation replaces the script where the reader takes it, and a slot outside the table reads
// as a file that cannot be opened.
#include "transform/commands/excitation_commands.h"
#include "transform/excitation_script.h"

#include "program/spectrum_state.h"
#include "slot_test_support.h"
#include "transform/tests/script_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using transform_test::chirpScript;
using transform_test::ScriptFile;

// Runs the excitation readers against a chirp script that a slot's record points to, first with
// the script's own values and then with the manual excitation switched on. The tests write the
// global slot table and the manual values directly, and the readers report through the fixture's
// sink, whose messages takeMessages hands back. A separate table of cases checks the text that
// lists missing excitation parameters.
constexpr int kSlot = 3;
const std::string kNoDataMarker = "File Input Error|No Data Marker Found";

class ExcitationCommands : public transform_test::SlotEngineTest {};

TEST_F(ExcitationCommands, TheSlotsRecordIsReadAndTheManualExcitationTaken) {
    const ScriptFile file(chirpScript());
    SpectrumRecord& record = gSpectrumSlots[kSlot].spectrum;
    Set_Default_Parameters(record);
    record.path = file.path();
    double low = 0.0;
    EXPECT_DOUBLE_EQ(GetExciteTime(kSlot, nullptr, &low, nullptr, nullptr, nullptr, 1, 1, sink), 0.006);
    EXPECT_EQ(low, 100000.0);
    EXPECT_DOUBLE_EQ(GetExciteTime2(kSlot, nullptr, nullptr, nullptr, nullptr, nullptr, sink), 0.006);
    double larger = 0.0;
    double smaller = 0.0;
    ASSERT_EQ(GetExciteMaxMinfromScript(&larger, &smaller, kSlot, 0, 0.0, 0.0, sink), 0);
    EXPECT_GT(larger, smaller);

    gManualExcitation = 1;
    gManualExcitationValues.lowFrequency = 200000.0;
    gManualExcitationValues.highFrequency = 500000.0;
    gManualExcitationValues.sweepRate = 100.0;
    // The manual sweep covers 500000 - 200000 = 300000 Hz at 100 Hz per microsecond, which takes
    // 3000 us or 0.003 s.
    EXPECT_DOUBLE_EQ(GetExciteTime(kSlot, nullptr, &low, nullptr, nullptr, nullptr, 1, 1, sink), 0.003);
    EXPECT_EQ(low, 200000.0);
    EXPECT_DOUBLE_EQ(GetExciteTime2(kSlot, nullptr, nullptr, nullptr, nullptr, nullptr, sink), 0.003);
    EXPECT_DOUBLE_EQ(GetExciteTime3(record, sink), 0.003);
    // GetExciteTime4 reads the script whatever the manual excitation says.
    EXPECT_DOUBLE_EQ(GetExciteTime4(kSlot, nullptr, &low, nullptr, nullptr, nullptr, 1, sink), 0.006);
    // low still held 200000 from the manual reading, so this also shows that the call wrote the
    // script's value back.
    EXPECT_EQ(low, 100000.0);
}

TEST_F(ExcitationCommands, ASlotOutsideTheTableHasNoScript) {
    // The two slots lie just below the table and just past its end, so both bounds are tested.
    for (const int slot : {-1, kSpectrumSlotCount}) {
        EXPECT_EQ(GetExciteTime(slot, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1, sink),
                  kNoScriptDuration);
        EXPECT_EQ(GetExciteTime4(slot, nullptr, nullptr, nullptr, nullptr, nullptr, 0, sink),
                  kNoScriptDuration);
        // The odd starting value shows that a failed call leaves the output untouched.
        double larger = -7.0;
        EXPECT_EQ(GetExciteMaxMinfromScript(&larger, nullptr, slot, 0, 0.0, 0.0, sink), -1);
        EXPECT_EQ(larger, -7.0);
        // Three failed calls give three messages. takeMessages has to empty the list too, or the
        // second slot would find six.
        EXPECT_EQ(takeMessages(), std::vector<std::string>(3, kNoDataMarker)) << slot;
    }
}

} // namespace

namespace {

TEST(MissingExcitationLine, NamesEachParameterThatIsZeroByItsPanelLabel) {
    struct Case {
        double initial, final, sweep, delay;
        const char* line;
    };
    // The case with four zeros fixes the order of the labels and the comma between them; with no
    // zero the line is empty.
    const Case cases[] = {
        {100.0, 1000.0, 150.0, 0.5, ""},
        {100.0, 1000.0, 150.0, 0.0, "\nExcitation parameters not found: Delay (ms)."},
        {0.0, 0.0, 0.0, 0.0,
         "\nExcitation parameters not found: Init Freq (KHz), Final Freq (KHz), Sweep Rate (Hz / us), Delay "
         "(ms)."},
        {100.0, 0.0, 150.0, 0.5, "\nExcitation parameters not found: Final Freq (KHz)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(missingExcitationLine(c.initial, c.final, c.sweep, c.delay), c.line);
}

} // namespace
