// The peak-search settings as the pickers behind Find Peaks use them: one value per setting,
// written by the options panel as the user changes it, the same for both pickers, recorded
// with the peaks as the search used them and never changed by a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "peaks/commands/calibration_table.h"
#include "peaks/commands/commands.h"
#include "peaks/commands/peak_list.h"
#include "peaks/commands/peak_picker_commands.h"
#include "peaks/commands/threshold_search_command.h"
#include "peaks_ui_test.h"
#include "platform/os/c_locale.h"
#include "platform/os/testing.h"
#include "platform/ui/controls.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/user_input.h"

#include "spectrum/calibration_law.h"

#include "panels/plotting.h"

namespace {

using peaks_test::syntheticSpectrum;

constexpr int kPoints = 524288;

// Every peak-search setting, as one comparable list.
struct SettingsSnapshot {
    std::vector<double> values;
    std::vector<ExcludeNotch> notches;
    bool operator==(const SettingsSnapshot& other) const {
        if (values != other.values || notches.size() != other.notches.size())
            return false;
        for (std::size_t k = 0; k < notches.size(); ++k)
            if (notches[k].start != other.notches[k].start || notches[k].end != other.notches[k].end)
                return false;
        return true;
    }
};

SettingsSnapshot settingsNow() {
    return {{gPeakSearchStart, gPeakSearchEnd, double(gPeakSearchRangeChosen), gPeakMinWidth,
             gPeakRelThreshold, gPeakNoiseThreshold, double(gPeakRelative), gPeakSnRatioThreshold,
             gShoulderThreshold, gPeakSnWidth, double(gPeakSnFullWidth), double(gPeakUseExclude),
             double(gPeakSearchBySn)},
            gPeakExcludeNotches};
}

// The m/z of the record's peaks, rounded to whole numbers.
std::vector<double> masses(const SpectrumRecord& r) {
    std::vector<double> m;
    for (int k = 0; k < r.peakCount; ++k)
        m.push_back(std::round(r.peaks[static_cast<std::size_t>(k)].mz));
    return m;
}

// Line 3 of a peak-list file's text: the thresholds.
std::string line(const std::string& text, int number) {
    std::size_t from = 0;
    for (int k = 1; k < number; ++k)
        from = text.find("\r\n", from) + 2;
    return text.substr(from, text.find("\r\n", from) - from);
}

// The shown "Peaks Found" lists other than the current one.
std::vector<int> otherShownLists() {
    std::vector<int> lists;
    for (int panel : ui::panelHandles()) {
        bool shown = false;
        std::string title;
        ui::getPanelVisible(panel, shown);
        ui::getPanelTitle(panel, title);
        if (shown && title == "Peaks Found" && panel != gPeakList2Panel)
            lists.push_back(panel);
    }
    return lists;
}

class PeakSearchSettings : public peaks_test::PeaksUiTest {
protected:
    void SetUp() override {
        PeaksUiTest::SetUp();
        gMainPanel = ui::loadPanel(0, "roroziri.uir", PARENT);
        ASSERT_GT(gMainPanel, 0);
        window = ui::loadPanel(gMainPanel, "plotting.uir", PLOTPANEL);
        ASSERT_GT(window, 0);
        ui::displayPanel(gPeakSearchPanel); // the user works on the panel
    }

    // Lines at 400, 500 and 600 (300, 150 and 40 over noise 10 +- 1) in the current slot,
    // shown on the m/z axis.
    SpectrumRecord& threeLines() {
        SpectrumRecord& r = makeCurrent(
            syntheticSpectrum(
                kPoints, 10.0, 1.0,
                {{400.0, 5.0, 300.0, false}, {500.0, 5.0, 150.0, false}, {600.0, 5.0, 40.0, false}}),
            310.0f);
        SpectrumSlot& slot = gSpectrumSlots[0];
        slot.panel = window;
        slot.setStart = 1.0;
        slot.setEnd = kPoints - 2.0;
        return r;
    }

    // A value typed into a control of the options panel.
    void type(int control, double value) {
        ASSERT_EQ(ui::userSetCtrlVal(gPeakSearchPanel, control, ui::Value(value)), ui::UIE_OK) << control;
    }
    void typeInt(int control, int value) {
        ASSERT_EQ(ui::userSetCtrlVal(gPeakSearchPanel, control, ui::Value(value)), ui::UIE_OK) << control;
    }
    // Exclusion switched on with notches typed into the table.
    void typeNotches(const std::vector<ExcludeNotch>& notches) {
        typeInt(ANALYZE_USEEXCLUDE, 1);
        typeInt(ANALYZE_NOTCHNUM, static_cast<int>(notches.size()));
        for (std::size_t k = 0; k < notches.size(); ++k) {
            const int row = static_cast<int>(k + 1);
            ui::userSetTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, row, 1, ui::Value(notches[k].start));
            ui::userSetTableCellVal(gPeakSearchPanel, ANALYZE_TABLE, row, 2, ui::Value(notches[k].end));
        }
    }

    // The first Find Peaks over 300 to 700 m/z with the thresholds 20 and 5 relative, on
    // the lines standing 300, 150 and 40 over noise 10 +- 1: the New PeakPick takes them as
    // sample units (all three lines), the threshold search as percent of the largest sample
    // (62 and 15: the two tallest). The New PeakPick's list, which stays on screen.
    int twoListsOfTheFirstFindPeaks() {
        threeLines();
        type(ANALYZE_FPSTART, 300.0);
        type(ANALYZE_FPEND, 700.0);
        type(ANALYZE_FPRELTHRESD, 20.0);
        type(ANALYZE_FPNOISETHRESD, 5.0);
        typeInt(ANALYZE_FPRELATIVE, 1);
        findPeaksCommand();
        const std::vector<int> others = otherShownLists();
        EXPECT_EQ(others.size(), 1u);
        return others.empty() ? 0 : others[0];
    }

    int window = 0;
};

TEST_F(PeakSearchSettings, ThePanelWritesEachSettingAsTheUserChangesIt) {
    struct Case {
        int control;
        double value;
        const float* setting;
    };
    const std::vector<Case> cases = {
        {ANALYZE_FPSTART, 250.5, &gPeakSearchStart},
        {ANALYZE_FPEND, 880.25, &gPeakSearchEnd},
        {ANALYZE_FPMINWIDTH, 4.0, &gPeakMinWidth},
        {ANALYZE_FPRELTHRESD, 0.5, &gPeakRelThreshold},
        {ANALYZE_FPNOISETHRESD, 0.25, &gPeakNoiseThreshold},
        {ANALYZE_SNRATIO, 12.0, &gPeakSnRatioThreshold},
        {ANALYZE_SNWIDTH, 7.5, &gPeakSnWidth},
        {ANALYZE_SHOULTHRESD, 3.5, &gShoulderThreshold},
    };
    for (const Case& c : cases) {
        type(c.control, c.value);
        EXPECT_EQ(*c.setting, static_cast<float>(c.value)) << c.control;
    }
    typeInt(ANALYZE_FPRELATIVE, 1);
    EXPECT_EQ(gPeakRelative, 1);
    typeNotches({{520.0, 530.0}, {410.0, 420.0}});
    EXPECT_EQ(gPeakUseExclude, 1);
    ASSERT_EQ(gPeakExcludeNotches.size(), 2u);
    EXPECT_EQ(gPeakExcludeNotches[1].start, 410.0);
    EXPECT_EQ(gPeakExcludeNotches[1].end, 420.0);
    typeInt(ANALYZE_USEEXCLUDE, 0); // the table is emptied
    EXPECT_EQ(gPeakUseExclude, 0);
    EXPECT_TRUE(gPeakExcludeNotches.empty());
    EXPECT_EQ(gPeakSearchRangeChosen, 0); // typing chooses no range for Find Peaks
}

TEST_F(PeakSearchSettings, BothPickersBehindFindPeaksUseTheSameSettings) {
    // What the user typed into the panel, with no search button pressed, and the lines an
    // absolute search over it finds.
    struct Case {
        const char* name;
        double start, end, peakThreshold, noiseThreshold;
        std::vector<ExcludeNotch> notches;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"two tallest", 300.0, 700.0, 100.0, 25.0, {}, {400.0, 500.0}},
        {"all three", 300.0, 700.0, 30.0, 20.0, {}, {400.0, 500.0, 600.0}},
        {"narrower range", 450.0, 700.0, 30.0, 20.0, {}, {500.0, 600.0}},
        {"one notch", 300.0, 700.0, 30.0, 20.0, {{490.0, 510.0}}, {400.0, 600.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord& r = threeLines();
        type(ANALYZE_FPSTART, c.start);
        type(ANALYZE_FPEND, c.end);
        type(ANALYZE_FPRELTHRESD, c.peakThreshold);
        type(ANALYZE_FPNOISETHRESD, c.noiseThreshold);
        if (!c.notches.empty())
            typeNotches(c.notches);

        // The New PeakPick, and the threshold search of Find Peaks.
        newFindPeaks(gPeakSearchPanel);
        const SpectrumRecord pick = r;
        gPeakSearchRangeChosen = 1;
        findPeaksCommand();
        const SpectrumRecord& search = r;

        EXPECT_EQ(masses(pick), c.expected);
        EXPECT_EQ(masses(search), c.expected);
        for (const SpectrumRecord* used : {&pick, &search}) {
            EXPECT_DOUBLE_EQ(used->pickStartMz, static_cast<float>(c.start));
            EXPECT_DOUBLE_EQ(used->pickEndMz, static_cast<float>(c.end));
            EXPECT_DOUBLE_EQ(used->pickPeakThreshold, static_cast<float>(c.peakThreshold));
            EXPECT_DOUBLE_EQ(used->pickNoiseThreshold, static_cast<float>(c.noiseThreshold));
        }
        if (!c.notches.empty())
            typeInt(ANALYZE_USEEXCLUDE, 0);
        closePeakListPanels();
    }
}

TEST_F(PeakSearchSettings, TheFirstFindPeaksRunsBothPickersWithThePanelsThresholds) {
    // Straight after start-up: the New PeakPick and the threshold search both take the
    // thresholds the panel shows, not a start-up value of their own.
    SpectrumRecord& r = threeLines();
    type(ANALYZE_FPSTART, 300.0);
    type(ANALYZE_FPEND, 700.0);
    type(ANALYZE_FPRELTHRESD, 30.0);
    type(ANALYZE_FPNOISETHRESD, 20.0);
    ASSERT_EQ(gPeakSearchRangeChosen, 0);
    findPeaksCommand();
    EXPECT_EQ(masses(r), (std::vector<double>{400.0, 500.0, 600.0}));
    EXPECT_DOUBLE_EQ(r.pickPeakThreshold, 30.0);
    EXPECT_DOUBLE_EQ(r.pickNoiseThreshold, 20.0);

    // Both lists stay on screen, and each one's close box or Exit closes that list alone.
    const int current = gPeakList2Panel;
    const std::vector<int> others = otherShownLists();
    ASSERT_EQ(others.size(), 1u);
    const int earlier = others[0];
    ui::userClosePanel(earlier);
    EXPECT_EQ(ui::findPanel(earlier), nullptr);
    EXPECT_EQ(gPeakList2Panel, current);
    EXPECT_NE(ui::findPanel(current), nullptr);
    ui::callCtrlCallback(current, PEAKLIST2_CLOSE, ui::EVENT_COMMIT);
    EXPECT_EQ(ui::findPanel(current), nullptr);
    EXPECT_EQ(gPeakList2Panel, 0);
}

// The loaded PEAKLIST panels (the hidden peak columns of the lists).
int columnPanels() {
    int n = 0;
    for (int panel : ui::panelHandles()) {
        std::string title;
        ui::getPanelTitle(panel, title);
        n += title.starts_with("Peaks Found (No longer active") ? 1 : 0;
    }
    return n;
}

// The m/z of the rows of a peak-list file's text, rounded to whole numbers.
std::vector<double> fileMasses(const std::string& text) {
    std::vector<double> m;
    std::size_t from = 0;
    for (int n = 1; from < text.size(); ++n) {
        const std::size_t end = text.find("\r\n", from);
        const std::string row = text.substr(from, end - from);
        if (n >= 9 && !row.empty())
            m.push_back(std::round(os::strtodC(row.c_str(), nullptr)));
        if (end == std::string::npos)
            break;
        from = end + 2;
    }
    return m;
}

TEST_F(PeakSearchSettings, EachPeaksFoundListCalibratesAndSavesItsOwnRows) {
    const os::testing::ScratchFolder folder("qv_two_lists");
    const int newPick = twoListsOfTheFirstFindPeaks();
    ASSERT_GT(newPick, 0);
    const int search = gPeakList2Panel;

    // What a user does on one list: check two rows, Calibrate, and Save Relative.
    struct Use {
        const char* name;
        int list;
        std::vector<int> rows;
        std::vector<double> calibrants; // the lines of the checked rows
        std::vector<double> saved;      // the lines of the list
    };
    const std::vector<Use> uses = {
        {"New PeakPick", newPick, {1, 2}, {500.0, 600.0}, {400.0, 500.0, 600.0}},
        {"threshold search", search, {0, 1}, {400.0, 500.0}, {400.0, 500.0}},
        {"New PeakPick again", newPick, {0, 2}, {400.0, 600.0}, {400.0, 500.0, 600.0}},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        int rows = 0;
        ui::getNumListItems(use.list, PEAKLIST2_NUMBER, rows);
        ASSERT_EQ(rows, static_cast<int>(use.saved.size()));
        for (int row = 0; row < rows; ++row)
            ui::checkListItem(use.list, PEAKLIST2_NUMBER, row, false);
        for (int row : use.rows)
            ASSERT_EQ(ui::userCheckListItem(use.list, PEAKLIST2_NUMBER, row, true), ui::UIE_OK);
        ASSERT_EQ(ui::userPressButton(use.list, PEAKLIST2_CALIBRATE), ui::UIE_OK);
        const std::vector<CalibrationRow> table = readCalibrationRows(gCalibrationPanel, CALIBRATE_TABLE);
        ASSERT_EQ(table.size(), use.rows.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
            EXPECT_EQ(table[k].number, use.rows[k] + 1);
            EXPECT_NEAR(table[k].measured, use.calibrants[k], 0.01);
        }

        const std::string path = folder / (std::string(use.name) + ".pks");
        popups().expectFileSelect("Print Peaks To File", ui::VAL_NEW_FILE_SELECTED, path);
        ASSERT_EQ(ui::userPressButton(use.list, PEAKLIST2_SAVE), ui::UIE_OK);
        const std::string text = os::testing::readAll(path);
        EXPECT_EQ(text.find(os::formatC("There were %d Peaks", rows)), text.find("There were "));
        EXPECT_EQ(fileMasses(text), use.saved);
        // The list used is the current one now, the other stays on screen with its own rows.
        EXPECT_EQ(gPeakList2Panel, use.list);
        EXPECT_EQ(otherShownLists(), std::vector<int>{use.list == search ? newPick : search});
    }

    // Each list's close box or Exit closes that list alone, its hidden columns with it.
    EXPECT_EQ(columnPanels(), 2);
    ui::userClosePanel(search);
    EXPECT_EQ(ui::findPanel(search), nullptr);
    EXPECT_EQ(gPeakList2Panel, newPick);
    EXPECT_EQ(columnPanels(), 1);
    ui::userPressButton(newPick, PEAKLIST2_CLOSE);
    EXPECT_EQ(gPeakList2Panel, 0);
    EXPECT_TRUE(otherShownLists().empty());
    EXPECT_EQ(columnPanels(), 0);
}

TEST_F(PeakSearchSettings, ACalibrationOfTheSpectrumReachesEveryListOfIt) {
    // Both lists of the first Find Peaks; the threshold search's list calibrates the spectrum
    // with an A-term 20 ppm larger.
    const os::testing::ScratchFolder folder("qv_lists_calibrated");
    const int newPick = twoListsOfTheFirstFindPeaks();
    ASSERT_GT(newPick, 0);
    const SpectrumRecord before = gSpectrumSlots[0].spectrum;
    ASSERT_EQ(ui::userCheckListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 0, true), ui::UIE_OK);
    ASSERT_EQ(ui::userCheckListItem(gPeakList2Panel, PEAKLIST2_NUMBER, 1, true), ui::UIE_OK);
    ASSERT_EQ(ui::userPressButton(gPeakList2Panel, PEAKLIST2_CALIBRATE), ui::UIE_OK);
    const double a = before.calA * (1.0 + 20e-6);
    ASSERT_EQ(ui::userSetCtrlVal(gCalibrationPanel, CALIBRATE_ATERM, ui::Value(a)), ui::UIE_OK);
    ASSERT_EQ(ui::userPressButton(gCalibrationPanel, CALIBRATE_APPLY), ui::UIE_OK);

    // The New PeakPick's list, saved afterwards, gives its lines under the new law.
    const std::string path = folder / "new_pick.pks";
    popups().expectFileSelect("Print Peaks To File", ui::VAL_NEW_FILE_SELECTED, path);
    ASSERT_EQ(ui::userPressButton(newPick, PEAKLIST2_SAVE), ui::UIE_OK);
    const std::string text = os::testing::readAll(path);
    std::vector<double> saved;
    for (int n = 9; !line(text, n).empty(); ++n)
        saved.push_back(os::strtodC(line(text, n).c_str(), nullptr));
    const std::vector<double> lines = {400.0, 500.0, 600.0};
    ASSERT_EQ(saved.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const double f = twoTermFrequency(before, lines[k]);
        EXPECT_NEAR(saved[k], twoTermMass(a, before.calB, before.trapVoltage, f), 0.001) << lines[k];
        EXPECT_GT(saved[k] - lines[k], 0.005); // 20 ppm of 400 is 0.008
    }
}

TEST_F(PeakSearchSettings, PeakListHeaderGivesTheThresholdsTheSearchUsed) {
    // What the file tells of a search: S/N thresholds from the record's own noise (level 10,
    // width 1) as the search used them, and a relative search's thresholds as the user set
    // them, in percent, whatever the maximum of each region (also between exclude notches,
    // where the regions' maxima are the lines 400, 500 and 600 of 310, 160 and 50).
    struct Case {
        const char* name;
        bool bySn;
        bool relative;
        std::vector<ExcludeNotch> notches;
        double expectedPeak;
        double expectedNoise;
    };
    const std::vector<Case> cases = {
        {"S/N from the given noise", true, false, {}, 60.0, 20.0},
        {"S/N between notches", true, false, {{450.0, 460.0}, {550.0, 560.0}}, 60.0, 20.0},
        {"relative", false, true, {}, 10.0, 5.0},
        {"relative between notches", false, true, {{450.0, 460.0}, {550.0, 560.0}}, 10.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord& r = threeLines();
        type(ANALYZE_FPSTART, 300.0);
        type(ANALYZE_FPEND, 700.0);
        type(ANALYZE_FPRELTHRESD, 10.0);
        type(ANALYZE_FPNOISETHRESD, 5.0);
        typeInt(ANALYZE_FPRELATIVE, c.relative ? 1 : 0);
        type(ANALYZE_SNRATIO, 50.0);
        type(ANALYZE_SHOULTHRESD, 10.0);
        if (c.bySn) {
            r.snOverride = 1;
            r.snSigma = 1.0;
            r.snBaseline = 10.0;
        }
        if (!c.notches.empty())
            typeNotches(c.notches);
        gPeakSearchBySn = c.bySn ? 1 : 0; // as the panel's two search buttons set it
        gPeakSearchRangeChosen = 1;
        findPeaksCommand();
        ASSERT_GT(r.peakCount, 0);

        // The user changes the panel after the search: the file tells what the search used.
        type(ANALYZE_FPSTART, 350.0);
        type(ANALYZE_FPRELTHRESD, 1.0);
        const std::string text = peakListFileText(r, false);
        EXPECT_EQ(line(text, 1).substr(line(text, 1).find("from")),
                  "from m/z=   300.00    to m/z=   700.00.");
        EXPECT_EQ(
            line(text, 3).substr(0, line(text, 3).find("    Baseline")),
            os::formatC("Peak threshold: %f      Noise threshold: %f", c.expectedPeak, c.expectedNoise));
        EXPECT_DOUBLE_EQ(r.pickPeakThreshold, c.expectedPeak);
        EXPECT_DOUBLE_EQ(r.pickNoiseThreshold, c.expectedNoise);
        if (!c.notches.empty())
            typeInt(ANALYZE_USEEXCLUDE, 0);
        closePeakListPanels();
    }
}

TEST_F(PeakSearchSettings, ThresholdSearchLeavesEverySettingAsItWas) {
    // Searches whose results once reached the settings or that change the range while they
    // run: the record's own noise, S/N thresholds, a range entered high to low, and a range
    // that fails.
    struct Case {
        const char* name;
        bool givenNoise;
        int bySn;
        float start, end;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"given noise", true, 0, 300.0f, 700.0f, false},
        {"S/N with given noise", true, 1, 300.0f, 700.0f, false},
        {"S/N estimated", false, 1, 300.0f, 700.0f, false},
        {"high to low", false, 0, 700.0f, 300.0f, false},
        {"incorrect range", false, 0, 1.0f, 2.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpectrumRecord& r = threeLines();
        if (c.givenNoise) {
            r.snOverride = 1;
            r.snSigma = 1.0;
            r.snBaseline = 10.0;
        }
        gPeakSearchStart = c.start;
        gPeakSearchEnd = c.end;
        gPeakRelThreshold = 30.0f;
        gPeakNoiseThreshold = 20.0f;
        gPeakSnRatioThreshold = 50.0f;
        gShoulderThreshold = 10.0f;
        gPeakSnWidth = 50.0f;
        gPeakSearchBySn = c.bySn;
        const SettingsSnapshot before = settingsNow();
        if (c.fails)
            popups().expectMessage("Operator Error", "Incorrect Mass Range");
        loadListPanels();
        const int found = FindPeaksReborn(r, gPeakListPanel, gPeakList2Panel, 0);
        EXPECT_EQ(found > 0, !c.fails);
        EXPECT_TRUE(settingsNow() == before);
        closePeakListPanels();
        resetProgramState();
    }
}

} // namespace
