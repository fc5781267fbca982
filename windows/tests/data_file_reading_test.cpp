// Reading a data file for the user: the readers' messages and questions as popups, the
// comment and the stored phase on their panels, the main panel made active again, and a
// quiet batch run ended by a file that is no data file.
#include "windows/data_file_reading.h"

#include "program/program_handles.h"
#include "program/program_state.h"
#include "spectrum/tests/data_file_fixture.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_registry.h"
#include "platform/ui/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixture::bytesOf;
using fixture::datFile;
using fixture::writeBytes;

// The two panels the readers' values go to: the comment panel and the manual-phasing panel.
constexpr const char* kReaderPanels = R"json({
  "panels": [
    {"constant": "COMPANEL", "title": "ORVEX Comment from Acquisition", "controls": [
      {"constant": "COMMENT", "kind": "textBox"}]},
    {"constant": "MPHASE", "title": "Manual Phasing Control", "controls": [
      {"constant": "ZERO", "kind": "numeric", "dataType": "double"},
      {"constant": "FIRST", "kind": "numeric", "dataType": "double"},
      {"constant": "EXP", "kind": "numeric", "dataType": "int"},
      {"constant": "ZEROVAL", "kind": "numeric", "dataType": "int"}]},
    {"constant": "PARENT", "title": "main"},
    {"constant": "OTHER", "title": "other"}
  ]})json";

// Gives each test a clean program state, a scratch folder and one record to read into. The state
// lives in globals such as gBatchPanel and gMainPanel, so it is reset both before and after a
// test; otherwise a panel handle from one test could reach the next.
class DataFileReadingTest : public ui::testing::UiTest {
protected:
    // The base set-up runs first and the base tear-down last, so both resets happen while the test
    // user interface is up.
    void SetUp() override {
        UiTest::SetUp();
        resetProgramState();
    }
    void TearDown() override {
        resetProgramState();
        UiTest::TearDown();
    }
    // Starts from a fresh record each time, so a value left by an earlier read cannot satisfy a
    // later check. The result is the reader's own status: 0 for a file that was read, -1 for one
    // that was refused.
    int read(const std::string& name) {
        record = SpectrumRecord{};
        return Get_Orvex_Data(folder / name, record);
    }
    void write(const std::string& name, const std::string& bytes) { writeBytes(folder / name, bytes); }

    fixture::ScratchFolder folder;
    SpectrumRecord record;
};

// With gBatchQuiet set, a refused file has to end the quiet mode: the flag drops to 0, the batch
// panel is shown and the quiet panel is discarded.
TEST_F(DataFileReadingTest, RefusedFirstLineEndsAQuietBatch) {
    constexpr const char* kBatch = R"json({"panels": [{"constant": "BATCH"}, {"constant": "QUIET"}]})json";
    ui::addResource("batchtest.uir", kBatch);
    // Panels are picked by their position in the resource, counted from 1: BATCH is 1 and QUIET is
    // 2.
    gBatchPanel = ui::loadPanel(0, "batchtest.uir", 1);
    gQuietBatchPanel = ui::loadPanel(0, "batchtest.uir", 2);
    gBatchQuiet = 1;
    write("x.dat", "not a data file\n");
    // The expected popup is queued before the read because the message comes up during the call.
    // Its text ends in the bare file name, without the folder.
    popups().expectMessage(kFileInputErrorTitle, std::string(kNotValidFormatText) + "\nx.dat");
    EXPECT_EQ(read("x.dat"), -1);
    EXPECT_EQ(gBatchQuiet, 0);
    bool visible = false;
    ui::getPanelVisible(gBatchPanel, visible);
    EXPECT_TRUE(visible);
    EXPECT_EQ(ui::findPanel(gQuietBatchPanel), nullptr);
}

// Follows values from the file's header lines to two places, the record and the two panels, and
// checks both.
TEST_F(DataFileReadingTest, CommentAndStoredPhaseGoIntoTheirPanels) {
    ui::addResource("readerpanels.uir", kReaderPanels);
    gCommentPanel = ui::loadPanel(0, "readerpanels.uir", 1);
    gManualPhasePanel = ui::loadPanel(0, "readerpanels.uir", 2);
    ASSERT_GT(gCommentPanel, 0);
    ASSERT_GT(gManualPhasePanel, 0);
    // The data block holds two floats, in step with Phased_Datacount=2; the point count expected
    // below is 2 as well.
    write("c.dat", datFile("ORVEX Data File v3",
                           {"Comment :", "First part, ", "", "second part.", "end of comment",
                            "Phased_Zero=0.5", "Phased_First=0.00123", "Phased_Intercept=42",
                            "Phased_Datacount=2", "Storage Type: float"},
                           bytesOf(std::vector<float>{1, 2})));
    ASSERT_EQ(read("c.dat"), 0);
    std::string comment;
    ui::getCtrlVal(gCommentPanel, controlByConstant(gCommentPanel, "COMMENT"), comment);
    // The comment lines are joined without a separator and the empty line adds nothing. The space
    // between the two parts is the one that ends "First part, ", so the reader must not trim it.
    EXPECT_EQ(comment, "First part, second part.");
    EXPECT_DOUBLE_EQ(record.zeroOrderPhase, 0.5);
    // 0.5 radians is 28.65 degrees, which is kept as the whole number 29.
    EXPECT_EQ(record.zeroOrderDegrees, 29);
    EXPECT_EQ(record.phasedIntercept, 42);
    EXPECT_EQ(record.pointCount, 2);
    EXPECT_EQ(record.phasedDatacount, 2);
    double zero = 0;
    double first = 0;
    int exponent = 0;
    int intercept = 0;
    ui::getCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, "ZERO"), zero);
    ui::getCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, "FIRST"), first);
    ui::getCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, "EXP"), exponent);
    ui::getCtrlVal(gManualPhasePanel, controlByConstant(gManualPhasePanel, "ZEROVAL"), intercept);
    EXPECT_DOUBLE_EQ(zero, 0.5);
    // The panel shows the first-order phase as a mantissa and a power of ten: 0.00123 becomes 1.23
    // in FIRST and -3 in EXP. The scaling is floating-point arithmetic, hence the small tolerance.
    EXPECT_NEAR(first, 1.23, 1e-12);
    EXPECT_EQ(exponent, -3);
    EXPECT_EQ(intercept, 42);
}

// A first line without a version leads to a question about the detect mode, and the answer decides
// whether a second question follows.
TEST_F(DataFileReadingTest, UnversionedFileAsksForTheDetectMode) {
    write("u.dat", datFile("ORVEX Data File", {"Data Points: 2", "Source Coeff0: 5"},
                           bytesOf(std::vector<float>{1, 2})));
    // The prompts are answered in the order they are queued: "-" gives detect mode 3, and then the
    // reference frequency is asked for.
    popups().expectPrompt("", ui::containing("+/-/D? <D>"), "-");
    popups().expectPrompt("", "What is the reference frequency?", "123456.5");
    ASSERT_EQ(read("u.dat"), 0);
    EXPECT_EQ(record.detectMode, 3);
    EXPECT_DOUBLE_EQ(record.referenceFrequency, 123456.5);
    EXPECT_DOUBLE_EQ(record.calA, 5.0);
    EXPECT_EQ(record.dataLoaded, 1);
    // Checks that both prompts were used before the second read queues its own.
    popups().finish();

    // An empty answer takes the default shown as <D>, which is mode 0. Only one prompt is queued,
    // as no reference frequency is expected to be asked for here.
    popups().expectPrompt("", ui::containing("Direct mode"), "");
    ASSERT_EQ(read("u.dat"), 0);
    EXPECT_EQ(record.detectMode, 0);
}

// The main panel becomes active again after a successful read of a version 3 or 4
// transient or of a frequency file; not after version 2.0, nor after a failed read,
// whose message is a popup.
TEST_F(DataFileReadingTest, MainPanelIsMadeActiveAfterTheReadsThatAskForIt) {
    ui::addResource("readerpanels.uir", kReaderPanels);
    // PARENT is the third panel of the resource and stands for the main panel; OTHER, the fourth,
    // holds the focus before each read.
    gMainPanel = ui::loadPanel(0, "readerpanels.uir", 3);
    const int other = ui::loadPanel(0, "readerpanels.uir", 4);
    struct Case {
        const char* firstLine;
        const char* countLine;
        int rc;
        bool active;
    };
    // Each row has the same two floats as its data. The last row announces three points, so its
    // block is one value short and the read fails with -1.
    const Case cases[] = {
        {"ORVEX Data File v2.0", "Data Points: 2", 0, false},
        {"ORVEX Data File v3", "Data Points: 2", 0, true},
        {"ORVEX SWIFT File", "Data Points: 2", 0, true},
        {"Trevalon Data File v4.00", "Data Points: 2", 0, true},
        {"Trevalon Frequency Datafile v1.1", "Datacount: 2", 0, true},
        {"Trevalon Data File v4.00", "Data Points: 3", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firstLine) + " / " + c.countLine);
        // Moves the focus away first, so that finding the main panel active afterwards can only
        // come from this read.
        ui::setActivePanel(other);
        write("m.dat",
              datFile(c.firstLine, {c.countLine, "Storage Type: float"}, bytesOf(std::vector<float>{1, 2})));
        if (c.rc != 0)
            popups().expectMessage(kFileInputErrorTitle, std::string(kTruncatedBlockText) + "\nm.dat");
        EXPECT_EQ(read("m.dat"), c.rc);
        EXPECT_EQ(ui::getActivePanel() == gMainPanel, c.active);
        // Settles the popups row by row, so a message that never came is reported under the row
        // that expected it.
        popups().finish();
    }
}

} // namespace
