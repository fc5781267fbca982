// The main menu's Plot command: the points of the displayed range by x-axis mode, one per
// point or two per pixel column, the check graph, the file dialog and the text written.
#include "windows/text_export.h"

#include "window_test_env.h"

#include "spectrum/calibration_law.h"

#include "platform/os/c_locale.h"
#include "platform/os/testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using window_test::WindowTest;

namespace {

namespace fs = std::filesystem;

// Checks which points the export picks from the displayed range and what text reaches the chosen
// file. The first tests call textExportPoints on slots built by slotShowing, with no window open,
// and compare x and y with the record. The SaveDataTest cases run Save_Data on an open window; the
// popups they expect are queued beforehand, because the command meets them while it runs. The
// record is passed by value, so one record can serve several modes.
SpectrumSlot slotShowing(SpectrumRecord record, double start, double end, int mode) {
    SpectrumSlot slot;
    slot.spectrum = std::move(record);
    slot.viewStart = start;
    slot.viewEnd = end;
    slot.xAxisMode = mode;
    return slot;
}

// Converts a single position by handing the array conversion a length of 1.
double massOf(double point, const SpectrumRecord& r) {
    double mz = 0.0;
    Pt_tomass(&point, &mz, 1, r);
    return mz;
}

TEST(TextExportPoints, OneLinePerPointUpToTwoPerColumnThenPairsPerColumn) {
    const int w = 50;
    const SpectrumRecord r = window_test::transient();
    for (int mode : {kAxisPoint, kAxisTime, kAxisFrequency, kAxisMz}) {
        SCOPED_TRACE(mode);
        // 2w points: 2w single points.
        TextExportPoints p = textExportPoints(slotShowing(r, 1000.0, 1000.0 + 2 * w - 1, mode), w);
        ASSERT_EQ(p.x.size(), static_cast<std::size_t>(2 * w));
        EXPECT_EQ(p.y.front(), r.samples[1000]);
        EXPECT_EQ(p.y.back(), r.samples[1000 + 2 * w - 1]);
        // 2w + 1 points: w bins of two lines.
        p = textExportPoints(slotShowing(r, 1000.0, 1000.0 + 2 * w, mode), w);
        ASSERT_EQ(p.x.size(), static_cast<std::size_t>(2 * w));
        // Within a pair the lower value comes first.
        for (std::size_t k = 0; k < p.y.size(); k += 2)
            EXPECT_LE(p.y[k], p.y[k + 1]);
        // In these two modes both lines of a bin share one x; the other modes are not held to
        // that.
        if (mode == kAxisPoint || mode == kAxisTime) {
            for (std::size_t k = 0; k < p.x.size(); k += 2)
                EXPECT_EQ(p.x[k], p.x[k + 1]);
        }
    }
}

TEST(TextExportPoints, XUnitsOfEachMode) {
    const SpectrumRecord r = window_test::magnitudeSpectrum();
    struct Case {
        int mode;
        double x; // of point 100
    };
    double f = 0.0;
    const double p100 = 100.0;
    Pt_tofreq(&p100, &f, 1, r);
    // For the time axis point 100 gives 100 * 1000 / 2.0e6 = 0.05; the frequency is divided by
    // 1000.
    for (const Case& c : {Case{kAxisPoint, 100.0}, Case{kAxisTime, 100.0 * 1000.0 / 2.0e6},
                          Case{kAxisFrequency, f / 1000.0}, Case{kAxisMz, massOf(100.0, r)}}) {
        SCOPED_TRACE(c.mode);
        // A range starting at 100.4 starts with position 100.
        const TextExportPoints p = textExportPoints(slotShowing(r, 100.4, 140.4, c.mode), 100);
        ASSERT_FALSE(p.x.empty());
        EXPECT_DOUBLE_EQ(p.x.front(), c.x);
        EXPECT_EQ(p.y.front(), r.samples[100]);
    }
}

TEST(TextExportPoints, MassBinsRunFromTheDisplayedEndPoint) {
    const SpectrumRecord r = window_test::magnitudeSpectrum();
    const TextExportPoints p = textExportPoints(slotShowing(r, 1500.0, 6000.0, kAxisMz), 100);
    ASSERT_EQ(p.x.size(), 200u);
    // Mass falls as the point number rises, so starting at point 6000 and ending at 1500 makes x
    // ascend.
    EXPECT_NEAR(p.x.front(), massOf(6000.0, r), 1e-6);
    EXPECT_NEAR(p.x.back(), massOf(1500.0, r), 1e-6);
    EXPECT_LT(p.x.front(), p.x.back());
}

TEST(TextExportPoints, ModesWithoutExportAndABackwardMassRange) {
    const SpectrumRecord r = window_test::magnitudeSpectrum();
    for (int mode : {kAxisPeakList, kAxisXArray}) {
        const TextExportPoints p = textExportPoints(slotShowing(r, 0.0, 100.0, mode), 100);
        EXPECT_FALSE(p.exported);
        EXPECT_TRUE(p.x.empty());
    }
    // The start, 500, lies after the end, 100; this is flagged apart from the modes that simply
    // have no export.
    const TextExportPoints back = textExportPoints(slotShowing(r, 500.0, 100.0, kAxisMz), 100);
    EXPECT_TRUE(back.negativeRange);
    EXPECT_FALSE(back.exported);
}

TEST(TextExportPoints, ChromatogramWritesItsOwnTimesAndStaysInsideTheData) {
    SpectrumRecord r = window_test::transient(10);
    r.domain = kDomainChromatogram;
    // The array starts without defined values, so the loop has to fill all ten.
    r.xData = sig::DoubleArray::uninitialized(10);
    for (int i = 0; i < 10; ++i)
        r.xData[static_cast<std::size_t>(i)] = 2.5 * i;
    // A range reaching past the data ends with the last point.
    const TextExportPoints p = textExportPoints(slotShowing(r, 7.6, 20.0, kAxisChromatogram), 2);
    // The start 7.6 becomes point 8, whose time is 2.5 * 8 = 20, and the end 20 is cut to point 9,
    // which leaves two points.
    ASSERT_EQ(p.x.size(), 2u);
    EXPECT_EQ(p.x[0], 20.0);
    EXPECT_EQ(p.y[1], r.samples[9]);
}

class SaveDataTest : public WindowTest {
protected:
    static std::string readText(const std::string& path) {
        // Binary mode keeps the "\r\n" line ends as they were written, so the comparison covers
        // them.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A member of the fixture, so each test has its own folder object; the cancel test depends on
    // finding it empty.
    os::testing::ScratchFolder folder{"qv-text-export"};
};

TEST_F(SaveDataTest, ShowsTheCheckGraphThenWritesTheChosenFile) {
    SpectrumSlot& slot = open(0, window_test::transient(8));
    slot.viewStart = 0.0;
    // The range 0 to 3 includes both ends and gives four lines.
    slot.viewEnd = 3.0;
    slot.xAxisMode = kAxisPoint;
    const std::string path = folder / "trace.csv";
    popups()
        .expectGraph(kCheckPopupTitle)
        .expectFileSelect(kTextExportDialogTitle, ui::VAL_NEW_FILE_SELECTED, path);
    EXPECT_EQ(Save_Data(slot, 0), 0);
    EXPECT_EQ(popups().shown().back().defaultFileSpec, "*.csv");
    const SpectrumRecord& r = slot.spectrum;
    std::string expected;
    for (int i = 0; i < 4; ++i)
        expected += os::formatC("%.6f,%.6f\r\n", static_cast<double>(i), static_cast<double>(r.samples[i]));
    EXPECT_EQ(readText(path), expected);
}

TEST_F(SaveDataTest, ACancelledDialogCreatesNoFile) {
    SpectrumSlot& slot = open(0, window_test::transient(8));
    // The check graph comes before the file dialog, so it is shown even when the user then
    // cancels.
    popups().expectGraph(kCheckPopupTitle).expectFileSelect(kTextExportDialogTitle, ui::VAL_NO_FILE_SELECTED);
    Save_Data(slot, 0);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(SaveDataTest, PeakListModeShowsNothing) {
    SpectrumSlot& slot = open(0, window_test::transient(8));
    slot.xAxisMode = kAxisPeakList;
    // Any popup would fail the test.
    EXPECT_EQ(Save_Data(slot, 0), 0);
}

TEST_F(SaveDataTest, ABackwardMassRangeIsReported) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    slot.xAxisMode = kAxisMz;
    slot.viewStart = 500.0;
    slot.viewEnd = 100.0;
    // No graph and no file dialog are queued: the message has to be the only popup.
    popups().expectMessage("Error", "Data points < 0");
    Save_Data(slot, 0);
}

TEST_F(SaveDataTest, AFileThatCannotBeWrittenIsReported) {
    SpectrumSlot& slot = open(0, window_test::transient(8));
    // Creates a regular file where the path below needs a folder, so opening fails with "Not a
    // directory" whatever the user's permissions. The temporary stream closes at the end of the
    // statement, before Save_Data runs.
    std::ofstream(folder / "plain") << "x";
    const std::string path = folder / "plain/trace.csv";
    popups()
        .expectGraph(kCheckPopupTitle)
        .expectFileSelect(kTextExportDialogTitle, ui::VAL_NEW_FILE_SELECTED, path)
        .expectMessage("File Error", "Could not write the file " + path + ": Not a directory");
    Save_Data(slot, 0);
}

} // namespace
