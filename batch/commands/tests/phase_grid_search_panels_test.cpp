// The phase grid search's panels: the region panels and their lists, the reference-mass
// and Thermo parameter files, the window from two frequencies, the display of an optimum and the
// PHD copy it saves.
#include "batch/commands/phase_grid_search_panels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "batch/commands/commands.h"
#include "panels/panel_resources.h"
#include "platform/os/testing.h"
#include "platform/os/trace.h"
#include "platform/ui/callbacks.h"
#include "platform/ui/testing.h"
#include "platform/ui/ui.h"
#include "program/phase_grid_search_state.h"
#include "program/program_state.h"
#include "program/spectrum_slots.h"
#include "program/spectrum_state.h"
#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/phase_block.h"
#include "spectrum/report_sink.h"

#include "panels/batchphaseseek.h"

namespace {

// Fixture that gives a test both phase search panels, freshly run on reset program state. The
// helpers stand in for the user: commit fires a control's callback, setRows fills a region table,
// and phasedSlot puts a synthetic spectrum where the searches and the display look for one.
class PhaseGridSearchPanels : public ui::testing::UiTest {
protected:
    // The order matters: resources and callbacks are registered before the two RunBatch calls that
    // need panels, and the global state is reset before those calls so nothing from an earlier
    // test reaches them.
    void SetUp() override {
        UiTest::SetUp();
        panels::registerPanelResources();
        registerBatchCommands();
        for (const auto& name : panels::panelResourceNames())
            ui::testing::registerStubCallbacks(name);
        resetProgramState();
        RunBatchPhaseSeeker(0, 0, nullptr, 0);
        RunBatchPhaseSeeker2(0, 0, nullptr, 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // panel handle that is not positive.
        ASSERT_GT(gBatchPhaseSeekPanel, 0);
        ASSERT_GT(gBatchPhaseSeek2Panel, 0);
    }
    // Undoes SetUp while the UI test base is still up, which is why the base TearDown comes last.
    void TearDown() override {
        resetProgramState();
        ui::clearCallbackRegistry();
        UiTest::TearDown();
    }

    // Calls the callback directly as a commit event, with no callback data and zero event data.
    // The callback's return value is dropped, so a test that needs a result calls the underlying
    // function itself.
    static void commit(int panel, int control, int (*callback)(int, int, int, void*, int, int)) {
        callback(panel, control, ui::EVENT_COMMIT, nullptr, 0, 0);
    }
    // Row count of a table. The call's status is ignored; n starts at 0, so a query that writes
    // nothing reads as an empty table.
    static int rows(int panel, int table) {
        int n = 0;
        ui::getNumTableRows(panel, table, n);
        return n;
    }
    // Types a region list into a panel. The count is set and committed first, because the regions
    // callback is what sizes the table; only then are there rows to write into. The vectors count
    // from 0 and the table from 1, so cells[0][1] lands in row 1, column 2.
    static void setRows(int panel, int countControl, int table, const std::vector<std::vector<double>>& cells,
                        int (*regions)(int, int, int, void*, int, int)) {
        ui::setCtrlVal(panel, countControl, static_cast<int>(cells.size()));
        commit(panel, countControl, regions);
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                ui::setTableCellVal(panel, table, static_cast<int>(r) + 1, static_cast<int>(c) + 1,
                                    cells[r][c]);
    }
    // A phased spectrum in the phasing slot 0: 1000 points over 10000 Hz.
    static SpectrumRecord& phasedSlot(const std::string& path = "") {
        // Works on the global slot itself, so the returned reference lets a caller change what the
        // code under test will read.
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.inUse = 1;
        SpectrumRecord& r = slot.spectrum;
        r.pointCount = 1000;
        r.bandwidth = 10000.0;
        r.path = path;
        r.phasedRe = sig::FloatArray::zeros(1000);
        r.phasedIm = sig::FloatArray::zeros(1000);
        // Unit magnitude at every point, with the phase advancing 0.1 rad per point. The spacing
        // is 10000 / 1000 = 10 Hz per point, which the frequency windows in the tests below rely
        // on.
        for (int i = 0; i < 1000; ++i) {
            r.phasedRe.data()[i] = static_cast<float>(std::cos(i * 0.1));
            r.phasedIm.data()[i] = static_cast<float>(std::sin(i * 0.1));
        }
        gPhaseSlot = 0;
        return r;
    }
};

TEST_F(PhaseGridSearchPanels, CentreRegionsAreResizedStoredAndSwitchTheToggle) {
    ui::setCtrlVal(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, 1);
    commit(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, UseRanges_callback);
    // Read only after the commit, since UseRanges_callback is what brings up the region panel and
    // sets this handle.
    const int p = gBatchPsSaveRangePanel;
    ASSERT_GT(p, 0);
    // Five rows, of which the last two are cut off by the later resize. Of the three that stay,
    // 0.8 and 1.0 test the lower limit for a centre.
    setRows(p, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE,
            {{500.5}, {0.8}, {1.0}, {700.0}, {800.0}}, PSRegions_callback);
    EXPECT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 5);
    // Lowered to 3: rows 1 to 3 stay.
    ui::setCtrlVal(p, BATCHPSSAVERANGE_REGIONCOUNT, 3);
    commit(p, BATCHPSSAVERANGE_REGIONCOUNT, PSRegions_callback);
    EXPECT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 3);
    commit(p, BATCHPSSAVERANGE_DONE, PSRegDone_callback);
    // 0.8 and 1.0 are dropped on Done, so a centre of exactly 1.0 does not count and only 500.5 is
    // stored. The count must agree with the list.
    EXPECT_EQ(gPhaseSeekRegionCentres, (std::vector<float>{500.5f}));
    EXPECT_EQ(gPhaseSeekRegionCount, 1);
    // With one usable centre the toggle on the owner panel stays on.
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES), 1);

    // Done with no rows: the list is empty and the toggle goes off.
    ui::setCtrlVal(p, BATCHPSSAVERANGE_REGIONCOUNT, 0);
    commit(p, BATCHPSSAVERANGE_REGIONCOUNT, PSRegions_callback);
    commit(p, BATCHPSSAVERANGE_DONE, PSRegDone_callback);
    EXPECT_TRUE(gPhaseSeekRegionCentres.empty());
    EXPECT_EQ(gPhaseSeekRegionCount, 0);
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES), 0);
}

// Centre regions and pair regions are alternatives on the variant 2 panel: finishing one kind
// switches the other kind's toggle off. Both directions are tried.
TEST_F(PhaseGridSearchPanels, PairRegionsExcludeTheCentreRegionsOfTheirOwnerPanel) {
    // Both toggles start on, so the change to 0 checked below can only come from the pair panel's
    // Done.
    ui::setCtrlVal(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USERANGES, 1);
    ui::setCtrlVal(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USEPAIRRANGES, 1);
    commit(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USEPAIRRANGES, UseRanges3_callback);
    const int p = gBatchPsPairRangePanel;
    ASSERT_GT(p, 0);
    // The first pair is typed high to low and must come back as 650 to 700. The second is only
    // 0.00005 wide and must not be kept, which leaves a pair count of 1.
    setRows(p, BATCHPSPAIRRANGE_REGIONCOUNT, BATCHPSPAIRRANGE_MZPAIRTABLE,
            {{700.0, 650.0}, {650.0, 650.00005}}, PSRegions3_callback);
    commit(p, BATCHPSPAIRRANGE_DONE, PS2RegDone3_callback);
    ASSERT_EQ(gPhaseSeekPairCount, 1);
    EXPECT_EQ(gPhaseSeekRegionPairs[0], (std::pair<float, float>{650.0f, 700.0f}));
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USERANGES), 0);
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USEPAIRRANGES), 1);

    // The centre panel of variant 2 switches the pair toggle of the same panel off.
    ui::setCtrlVal(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USERANGES, 1);
    commit(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USERANGES, UseRanges2_callback);
    const int c = gBatchPsSaveRange2Panel;
    // One valid centre is enough: Done then stores it, keeps the centre toggle on and turns the
    // pair toggle off.
    setRows(c, BATCHPSSAVERANGE2_REGIONCOUNT, BATCHPSSAVERANGE2_MZTABLE, {{622.0}}, PSRegions2_callback);
    commit(c, BATCHPSSAVERANGE2_DONE, PS2RegDone2_callback);
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USEPAIRRANGES), 0);
    EXPECT_EQ(ui::ctrlInt(gBatchPhaseSeek2Panel, BATCHPHASESEEK2_USERANGES), 1);
    EXPECT_EQ(gPhaseSeekRegionCount, 1);
}

TEST_F(PhaseGridSearchPanels, ReferenceMassAndThermoFiles) {
    const os::testing::ScratchFolder folder("qv-grid-search-test");
    const std::string ref = (std::filesystem::path(folder.path()) / "masses.ref").string();
    // Only 622.02896 and 922.009798 should load: the 12 stands before the [Masses] heading and
    // -3.5 is negative. The temporary stream closes at the end of the statement, so the file is
    // complete before it is loaded.
    std::ofstream(ref) << "; comment\n12\n[Masses]\n-3.5\n622.02896\n922.009798\n";
    const std::string thermo = (std::filesystem::path(folder.path()) / "thermo.txt").string();
    // Covers the layouts the parser must accept: a value on the line after its key, as for
    // FTDDelay, and a key in lower case with a bracketed suffix.
    std::ofstream(thermo) << "FTDDelay = \n0.5\nFTWFHIF = 812345.5\nFTWFLOF = 101000\n"
                             "ftexwflength[ftcmodemsr] = 2.25\n";

    RunBatchPhaseSeeker(0, 0, nullptr, 0);
    ui::setCtrlVal(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, 1);
    commit(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, UseRanges_callback);
    const int p = gBatchPsSaveRangePanel;
    // An expected popup has to be queued before the call that opens it. Here 1 means a file was
    // chosen; the 0 further down means the dialog was cancelled.
    popups().expectFileSelect("Choose calibration reference file to use", 1, ref);
    commit(p, BATCHPSSAVERANGE_LOAD, PSRegLoad_callback);
    ASSERT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 2);
    EXPECT_EQ(ui::ctrlInt(p, BATCHPSSAVERANGE_REGIONCOUNT), 2);
    double cell = 0.0;
    ui::getTableCellVal(p, BATCHPSSAVERANGE_MZTABLE, 2, 1, cell);
    EXPECT_DOUBLE_EQ(cell, 922.009798);

    popups().expectFileSelect("Choose calibration reference file to use", 0);
    // Called directly rather than through commit, because the -1 is part of what is checked.
    EXPECT_EQ(LoadMZRanges(p, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE), -1);
    EXPECT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 2); // a cancelled dialog changes nothing
    popups()
        .expectFileSelect("Choose calibration reference file to use", 1, ref + ".missing")
        .expectMessage("Calibration error", "Could not open calibration data file\n" + ref +
                                                ".missing: No such file or directory");
    EXPECT_EQ(LoadMZRanges(p, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE), -1);
    // Unlike a cancel, a chosen file that cannot be opened leaves the table without rows.
    EXPECT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 0);

    popups().expectFileSelect("Select File with Thermo Phase Parameters.", 1, thermo);
    commit(gBatchPhaseSeekPanel, BATCHPHASESEEK_THERMOLOAD, ThermoLoad_callback);
    // Delay and sweep length become a search range of 0.001 either side of the value read: 0.5
    // gives 0.499 to 0.501, and 2.25 gives 2.249 to 2.251. The two frequencies are taken over as
    // they are.
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_LOWERDELAY), 0.499);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_UPPERDELAY), 0.501);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_INITFREQ), 812345.5);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_FINALFREQ), 101000.0);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_LOWERSWEEP), 2.249);
    EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_UPPERSWEEP), 2.251);
}

// A FIFO, a link to /dev/zero, a folder or a 2 GB file picked in either Load is refused at once
// with the file and the reason, and the panel keeps what it had; so is a file that cannot be
// opened (gone since it was picked, or not to be read).
TEST_F(PhaseGridSearchPanels, LoadsRefuseWhatIsNoFileToRead) {
    os::testing::HostileFiles files("qv-grid-search-load");
    ASSERT_TRUE(files.ok());
    // A case carries a name for the trace, the path to pick and the cause expected at the end of
    // the message. The oversized file and a path that was never created are added to the
    // non-regular ones.
    auto cases = files.notRegular();
    cases.push_back(files.oversized());
    cases.push_back({"a file gone", files / "gone.txt", "No such file or directory"});
    RunBatchPhaseSeeker(0, 0, nullptr, 0);
    ui::setCtrlVal(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, 1);
    commit(gBatchPhaseSeekPanel, BATCHPHASESEEK_USERANGES, UseRanges_callback);
    const int p = gBatchPsSaveRangePanel;
    // A marker value: a Thermo load that wrote anything to this control before refusing the file
    // would change it.
    ui::setCtrlVal(gBatchPhaseSeekPanel, BATCHPHASESEEK_INITFREQ, 123.0);
    for (const auto& file : cases) {
        SCOPED_TRACE(file.name);
        popups()
            .expectFileSelect("Choose calibration reference file to use", 1, file.path)
            .expectMessage("Calibration error", std::string("Could not open calibration data file\n") +
                                                    file.path + ": " + file.cause);
        EXPECT_EQ(LoadMZRanges(p, BATCHPSSAVERANGE_REGIONCOUNT, BATCHPSSAVERANGE_MZTABLE), -1);
        EXPECT_EQ(rows(p, BATCHPSSAVERANGE_MZTABLE), 0);

        // The same file through the other loader, which has its own title and wording but must
        // give the same cause.
        popups()
            .expectFileSelect("Select File with Thermo Phase Parameters.", 1, file.path)
            .expectMessage("File Error", "Could not read the file " + file.path + ": " + file.cause);
        commit(gBatchPhaseSeekPanel, BATCHPHASESEEK_THERMOLOAD, ThermoLoad_callback);
        EXPECT_DOUBLE_EQ(ui::ctrlDouble(gBatchPhaseSeekPanel, BATCHPHASESEEK_INITFREQ), 123.0);
    }
}

// At 10 Hz per point the frequencies 995 and 3005 fall on points 99.5 and 300.5. The expected
// window runs from 200 - 100 = 100 to 200 + 101 = 301, so both half points go up and the odd point
// ends up on the upper side.
TEST_F(PhaseGridSearchPanels, FreqFixOnEventTwoOnly) {
    const int p = gBatchPhaseSeekPanel;
    SpectrumRecord r;
    r.bandwidth = 10000.0;
    r.pointCount = 1000;
    ui::setCtrlVal(p, BATCHPHASESEEK_FINALFREQ, 3005.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_INITFREQ, 995.0);
    // Event value 1 must leave the panel alone, so the centre still reads 0.
    PSFreqFix(p, 1, &r);
    EXPECT_EQ(ui::ctrlInt(p, BATCHPHASESEEK_CENTERPOINT), 0);
    PSFreqFix(p, 2, &r);
    EXPECT_EQ(ui::ctrlInt(p, BATCHPHASESEEK_CENTERPOINT), 200);
    EXPECT_EQ(ui::ctrlInt(p, BATCHPHASESEEK_LOWER), 100);
    EXPECT_EQ(ui::ctrlInt(p, BATCHPHASESEEK_UPPER), 101);
}

TEST_F(PhaseGridSearchPanels, DisplayDrawsTheWindowAndRollCorrectsOnlyTheFinalTrace) {
    phasedSlot();
    const int p = gBatchPhaseSeekPanel;
    // The window covers points 150 to 250, well inside the 1000 points of the slot.
    ui::setCtrlVal(p, BATCHPHASESEEK_CENTERPOINT, 200);
    ui::setCtrlVal(p, BATCHPHASESEEK_LOWER, 50);
    ui::setCtrlVal(p, BATCHPHASESEEK_UPPER, 50);
    ui::setCtrlVal(p, BATCHPHASESEEK_OPTSWEEP, 1.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_FINALFREQ, 3000.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_INITFREQ, 1000.0);
    ui::setCtrlVal(p, BATCHPHASESEEK_ROLLCORRECT, 1);
    // PROGRESS is the probe here: 5.0 must survive the call with third argument 0 and be back at
    // 0.0 after the call with 1.
    ui::setCtrlVal(p, BATCHPHASESEEK_PROGRESS, 5.0);
    EXPECT_GT(DisplayOptimalSolution(p, ui::VAL_RED, 0, 0), 0);
    EXPECT_EQ(ui::ctrlDouble(p, BATCHPHASESEEK_PROGRESS), 5.0);
    EXPECT_GT(DisplayOptimalSolution(p, ui::VAL_BLUE, 1, 0), 0);
    EXPECT_EQ(ui::ctrlDouble(p, BATCHPHASESEEK_PROGRESS), 0.0);
    // A window reaching past the spectrum draws nothing.
    ui::setCtrlVal(p, BATCHPHASESEEK_UPPER, 900);
    EXPECT_EQ(DisplayOptimalSolution(p, ui::VAL_BLUE, 1, 0), 0);
}

// Three bandwidths are in play so the saved one can be told apart: 500000 in the source file,
// 10000 in the phasing slot and 777 in the current slot. Only 10000 may appear as the detection
// bandwidth.
TEST_F(PhaseGridSearchPanels, SaveWritesThePhdCopyWithThePhasingSlotsBandwidth) {
    const os::testing::ScratchFolder folder("qv-grid-search-save");
    const std::string path = (std::filesystem::path(folder.path()) / "run.dat").string();
    {
        // Binary mode keeps the header's line ends and the 16 data bytes as written, and the inner
        // scope closes the stream before the save reads the file.
        std::ofstream out(path, std::ios::binary);
        out << "ORVEX Data File v3\nData Parameters:\nData Points: 4\nStorage Type: float\nbandwidth: "
               "500000\n"
               "Data:\n";
        const float block[4] = {1.0f, -2.0f, 3.0f, -4.0f};
        out.write(reinterpret_cast<const char*>(block), sizeof block);
    }
    phasedSlot(path);
    // The current window is another one, of another bandwidth.
    gSpectrumSlots[1].inUse = 1;
    gSpectrumSlots[1].spectrum.bandwidth = 777.0;
    gCurrentSlot = 1;
    gCurrentRecord = &gSpectrumSlots[1].spectrum;
    const int p = gBatchPhaseSeek2Panel;
    // The BATCHPHASESEEK ids are used on the variant 2 panel as well, which works only while both
    // panels number these controls alike.
    ui::setCtrlVal(p, BATCHPHASESEEK_OPTSWEEP, 150.5);
    ui::setCtrlVal(p, BATCHPHASESEEK_OPTDELAY, 0.25);
    ui::setCtrlVal(p, BATCHPHASESEEK_OPTCTERM, 0.5);
    ui::setCtrlVal(p, BATCHPHASESEEK_FINALFREQ, 400.0); // kHz
    ui::setCtrlVal(p, BATCHPHASESEEK_INITFREQ, 100.0);
    EXPECT_EQ(SaveBatchOptimizationResults2(p, path, 1), 0);
    // Reading inside a lambda closes the stream again before the data-file reader opens the same
    // copy.
    const std::string text = [&] {
        std::ifstream in(path + ".phd", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(text.find("Phase Parameters:"), std::string::npos);
    EXPECT_NE(text.find("Detection BW:10000\n"), std::string::npos);
    // The panel's 400.0 kHz is written in Hz, and the delay is divided by 1000 as well, 0.25
    // becoming 0.00025. The sweep rate of 150.5 goes through unscaled.
    EXPECT_NE(text.find("Final Frequency:400000\n"), std::string::npos);
    EXPECT_NE(text.find("Optimized Delay:0.00025"), std::string::npos);
    EXPECT_NE(text.find("Use Phase Delay F:1\n"), std::string::npos);
    // The copy reads back through the data-file reader.
    SpectrumRecord back;
    DataFileExtras extras;
    SilentSink sink;
    ASSERT_EQ(readOrvexData(path + ".phd", back, currentReaderSettings(), extras, sink), 0);
    EXPECT_DOUBLE_EQ(back.sweepRate, 150.5);
    EXPECT_DOUBLE_EQ(back.phaseDelay, 0.00025);
    EXPECT_DOUBLE_EQ(back.detectionBw, 10000.0);
    // Four points come from the source file, not the 1000 of the phasing slot: the copy carries
    // the file's own data.
    EXPECT_EQ(back.pointCount, 4);

    // A source that is not a data file: the writer tells why and the result says it failed.
    const std::string bad = (std::filesystem::path(folder.path()) / "bad.dat").string();
    std::ofstream(bad) << "not a data file\n";
    popups().expectMessage("File Input Error", ui::containing(""));
    EXPECT_EQ(SaveBatchOptimizationResults(p, bad, 0), -1);
    // Back to the readable source: the failed save just before must not affect a later store.
    EXPECT_EQ(StorePSResults(p, path, 0), 0);
}

} // namespace

namespace {

// Runs five search entry points on one shared spectrum and checks what they leave on their panel.
// The panel is filled in again for each case, since several cases use the same one.
TEST_F(PhaseGridSearchPanels, SearchesOnOneDataSetWriteTheirResultsToThePanel) {
    phasedSlot();
    // One search to run: its panel, a wrapper that fixes the remaining arguments, and the thread
    // count it should report.
    struct Case {
        const char* name;
        int panel;
        int (*run)(int);
        int threads;
    };
    // The wrappers capture nothing, so the unary plus below can turn them into plain function
    // pointers for Case::run.
    const auto sequential = [](int p) { return BatchOptimizeThreeSequential(p, 0); };
    const auto sequential2 = [](int p) { return BatchOptimize2ThreeSequential(p, 0); };
    const auto parallel = [](int p) { return BatchOptimizeThreeParallel(p, 0); };
    const auto rows = [](int p) { return BatchOptimizeThreeParallel2(p, 0, 0.0, 0, 1.0f, 0); };
    const auto rows2 = [](int p) { return BatchOptimize2ThreeParallel2(p, 0, 0.0, 0, 0, 1.0f, 0); };
    for (const Case c : {Case{"sequential", gBatchPhaseSeekPanel, +sequential, 1},
                         Case{"sequential 2", gBatchPhaseSeek2Panel, +sequential2, 1},
                         Case{"constant-parallel", gBatchPhaseSeekPanel, +parallel, gWorkerCount},
                         Case{"rows", gBatchPhaseSeekPanel, +rows, gWorkerCount},
                         Case{"rows 2", gBatchPhaseSeek2Panel, +rows2, gWorkerCount}}) {
        SCOPED_TRACE(c.name);
        const int p = c.panel;
        ui::setCtrlVal(p, BATCHPHASESEEK_CENTERPOINT, 200);
        ui::setCtrlVal(p, BATCHPHASESEEK_LOWER, 50);
        ui::setCtrlVal(p, BATCHPHASESEEK_UPPER, 50);
        // The first panel takes Hz and the variant 2 panel kHz, so 3000.0 and 3.0 are the same
        // frequency. 1000 to 3000 Hz is points 100 to 300, centred on the 200 set above.
        ui::setCtrlVal(p, BATCHPHASESEEK_FINALFREQ, p == gBatchPhaseSeekPanel ? 3000.0 : 3.0);
        ui::setCtrlVal(p, BATCHPHASESEEK_INITFREQ, p == gBatchPhaseSeekPanel ? 1000.0 : 1.0);
        ui::setCtrlVal(p, BATCHPHASESEEK_UPPERSWEEP, 2.0);
        ui::setCtrlVal(p, BATCHPHASESEEK_LOWERSWEEP, 1.0);
        // Two sweep values by two delays keep the grid tiny.
        ui::setCtrlVal(p, BATCHPHASESEEK_SWEEPPTS, 2);
        ui::setCtrlVal(p, BATCHPHASESEEK_DELAYPTS, 2);
        ui::setCtrlVal(p, BATCHPHASESEEK_FIT, 0.1);
        os::TraceCapture capture;
        EXPECT_EQ(c.run(p), 1);
        // The sequential searches must report one thread, the parallel ones the program's worker
        // count.
        EXPECT_EQ(ui::ctrlInt(p, BATCHPHASESEEK_THREADS), c.threads);
        EXPECT_GT(ui::ctrlDouble(p, BATCHPHASESEEK_MAXSCORE), 0.0);
        EXPECT_GE(ui::ctrlDouble(p, BATCHPHASESEEK_OPTSWEEP), 0.0);
        // The running flag must be down again after a search, before the next case starts its own.
        EXPECT_EQ(gPhaseGridSearchRunning, 0);
    }
}

} // namespace
