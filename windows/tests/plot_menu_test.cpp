// The Attributes menu of a spectrum window: x-axis units with their
// acceptance rules and check marks, the first switch to m/z, y units and y
// scale, and the items that do nothing.
#include "window_test_env.h"

#include "spectrum/calibration_law.h"

#include "platform/os/c_locale.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using window_test::WindowTest;

namespace {

// Shared base for the menu tests. They open a window on a synthetic spectrum, call
// PlotMenuCallback directly with an item id, then check the slot, the menu marks, the graph and
// the screen arrays.
class PlotMenuTest : public WindowTest {
protected:
    // Opens slot 0 on a magnitude spectrum relabelled with the given domain and file type. The
    // samples stay the same whatever the domain says, so the axis rules are tested on those two
    // fields alone.
    SpectrumSlot& openKind(int domain, int fileType) {
        SpectrumRecord record = window_test::magnitudeSpectrum();
        record.domain = domain;
        record.fileType = fileType;
        // The array starts with undefined contents, so the loop has to fill each of the kPoints
        // entries before the record is used.
        record.xData = sig::DoubleArray::uninitialized(window_test::kPoints);
        for (int i = 0; i < window_test::kPoints; ++i)
            record.xData[static_cast<std::size_t>(i)] = 0.01 * i;
        return open(0, record);
    }
};

// One menu choice and its outcome. A null refusalTitle selects the accepted branch; in a refused
// row mode, axisName and domainAfter are never read and hold fillers.
struct XUnitCase {
    const char* name;
    int item;
    int domain;
    int fileType;
    const char* refusalTitle; // nullptr: accepted
    const char* refusalText;
    int mode; // accepted: the new x-axis mode
    const char* axisName;
    int domainAfter;
};

class XUnitTest : public PlotMenuTest, public ::testing::WithParamInterface<XUnitCase> {};

TEST_P(XUnitTest, AcceptsOrRefuses) {
    const XUnitCase& c = GetParam();
    SpectrumSlot& slot = openKind(c.domain, c.fileType);
    // The window starts in point mode with a nonzero pan, so the test can see both a mode that
    // must not change and an offset that must be cleared.
    slot.xAxisMode = 0;
    slot.panOffset = 12.0;
    // The mark is set by hand to agree with mode 0, since assigning xAxisMode directly does not
    // touch the menu. A refusal must leave this mark standing.
    ui::setMenuItemChecked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT, true);
    if (c.refusalTitle)
        popups().expectMessage(c.refusalTitle, c.refusalText);

    PlotMenuCallback(slot.menuBar, c.item, nullptr, slot.panel);

    // Checked before the branch because the pan offset is cleared even when the unit is refused.
    EXPECT_EQ(slot.panOffset, 0.0);
    if (c.refusalTitle) {
        EXPECT_EQ(slot.xAxisMode, 0);
        // A refusal must leave the record's domain as it was, as later menu choices are judged by
        // it.
        EXPECT_EQ(slot.spectrum.domain, c.domain);
        EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT));
        return;
    }
    EXPECT_EQ(slot.xAxisMode, c.mode);
    EXPECT_EQ(xAxisName(slot), c.axisName);
    EXPECT_EQ(slot.spectrum.domain, c.domainAfter);
    // Relies on the unit items having consecutive ids from TIME to CHROMAT. The chosen item must
    // be checked and the others clear, so the group behaves like radio buttons.
    for (int item = PLOTMENU_ATTRIB_XUNITS_TIME; item <= PLOTMENU_ATTRIB_XUNITS_CHROMAT; ++item)
        EXPECT_EQ(checked(slot.menuBar, item), item == c.item) << item;
}

// Acceptance can also change the domain: m/z turns 1 and 3 into 2, and frequency turns 2 back into
// 1. A mass list keeps domain 5 but gets mode 6 instead of 2. For the peak list the file type
// decides, as both rows have domain 1. The row name becomes the test name, so it must be unique
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, XUnitTest,
    ::testing::Values(
        XUnitCase{"TimeTransient", PLOTMENU_ATTRIB_XUNITS_TIME, 0, 0, nullptr, nullptr, 1, "Time (msec)", 0},
        XUnitCase{"TimeFrequency", PLOTMENU_ATTRIB_XUNITS_TIME, 1, 0, "Plotting Error",
                  "TIME not allowed for Frequency Domain Data", 0, "", 1},
        XUnitCase{"PointAnything", PLOTMENU_ATTRIB_XUNITS_POINT, 3, 0, nullptr, nullptr, 0, "data point", 3},
        XUnitCase{"MzFrequency", PLOTMENU_ATTRIB_XUNITS_MZ, 1, 0, nullptr, nullptr, 2, "m/z", 2},
        XUnitCase{"MzFrequencyFile", PLOTMENU_ATTRIB_XUNITS_MZ, 2, 0, nullptr, nullptr, 2, "m/z", 2},
        XUnitCase{"MzXyList", PLOTMENU_ATTRIB_XUNITS_MZ, 3, 0, nullptr, nullptr, 2, "m/z", 2},
        XUnitCase{"MzMassList", PLOTMENU_ATTRIB_XUNITS_MZ, 5, 0, nullptr, nullptr, 6, "m/z", 5},
        XUnitCase{"MzTransient", PLOTMENU_ATTRIB_XUNITS_MZ, 0, 0, "Analyzer Error",
                  "M/Z not allowed for Current Data", 0, "", 0},
        XUnitCase{"MzChromatogram", PLOTMENU_ATTRIB_XUNITS_MZ, 4, 0, "Analyzer Error",
                  "M/Z not allowed for Current Data", 0, "", 4},
        XUnitCase{"FrequencyFile", PLOTMENU_ATTRIB_XUNITS_FREQUENCY, 2, 0, nullptr, nullptr, 3,
                  "Frequency (kHz)", 1},
        XUnitCase{"FrequencyXyList", PLOTMENU_ATTRIB_XUNITS_FREQUENCY, 3, 0, "Analyzer Error",
                  "FREQUENCY not allowed for Current Data", 0, "", 3},
        XUnitCase{"PeakListFile", PLOTMENU_ATTRIB_XUNITS_PEAK_LIST, 1, kFileTypePeakList, nullptr, nullptr, 5,
                  "m/z", 1},
        XUnitCase{"PeakListOther", PLOTMENU_ATTRIB_XUNITS_PEAK_LIST, 1, 0, "Analyzer Error",
                  "PEAKS not allowed for TIME DOMAIN Data", 0, "", 1},
        XUnitCase{"Chromatogram", PLOTMENU_ATTRIB_XUNITS_CHROMAT, 4, 0, nullptr, nullptr, 4, "Time (s)", 4},
        XUnitCase{"ChromatogramRefused", PLOTMENU_ATTRIB_XUNITS_CHROMAT, 1, 0, "Analyzer Error",
                  "CHROMATOGRAPH not allowed for Current Data", 0, "", 1}),
    [](const ::testing::TestParamInfo<XUnitCase>& info) { return info.param.name; });

// The m/z switch changes the domain from 1 to 2, so the frequency switch has to accept 2 and
// restore 1. Otherwise the round trip would leave the record relabelled.
TEST_F(PlotMenuTest, MzAndBackToFrequencyKeepsDomainOne) {
    SpectrumSlot& slot = openKind(kDomainFrequency, 0);
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, slot.panel);
    EXPECT_EQ(slot.spectrum.domain, kDomainFrequencyFile);
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY, nullptr, slot.panel);
    EXPECT_EQ(slot.spectrum.domain, kDomainFrequency);
}

TEST_F(PlotMenuTest, FirstSwitchToMzCutsAboveTheHighestMass) {
    gHighMass = 500.0; // about point 2000
    SpectrumSlot& slot = openKind(kDomainFrequency, 0);
    ASSERT_EQ(slot.initialZoomPending, 1);
    // Taken before the switch, while the record still has its original domain. Higher points have
    // lower m/z here, so cutting above mass 500 means moving the start of the range up to this
    // point.
    const double p = SMass_toPt(500.0, slot.spectrum);
    EXPECT_NEAR(p, 2000.0, 0.2);
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, slot.panel);
    // The pending flag is used up by the first switch; this is what limits the cut to one time.
    EXPECT_EQ(slot.initialZoomPending, 0);
    // The set, current and previous ranges all start at the cut, not just the visible one.
    EXPECT_DOUBLE_EQ(slot.setStart, p);
    EXPECT_DOUBLE_EQ(slot.viewStart, p);
    EXPECT_DOUBLE_EQ(slot.prevStart, p);
    EXPECT_NEAR(gScreenX[gScreenCount - 1], 500.0, 0.5); // the highest m/z drawn

    // Later switches cut nothing.
    PlotMenuCallback(slot.menuBar, PLOTMENU_ZOOM_FULL_RESET, nullptr, slot.panel);
    // The reset has put the view back to point 1. A second cut would move it to about 2000 again,
    // so a start of 1 proves there was none.
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, slot.panel);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
}

// A highest mass of 0 means no limit. The pending flag is cleared all the same, so the one-time
// step is spent even though the range keeps its start at 1.
TEST_F(PlotMenuTest, FirstSwitchWithoutAHighestMassChangesNoRange) {
    gHighMass = 0.0;
    SpectrumSlot& slot = openKind(kDomainFrequency, 0);
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, slot.panel);
    EXPECT_EQ(slot.initialZoomPending, 0);
    EXPECT_DOUBLE_EQ(slot.setStart, 1.0);
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
}

TEST_F(PlotMenuTest, MzMarksTheWindowsOwnMenuBarOthersTheGivenOne) {
    SpectrumSlot& slot = openKind(kDomainFrequency, 0);
    // Menu bar 0 is passed on purpose, to show which bar receives the mark: m/z ignores the
    // argument and uses the bar stored in the slot.
    PlotMenuCallback(0, PLOTMENU_ATTRIB_XUNITS_MZ, nullptr, slot.panel);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ));
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT));

    PlotMenuCallback(0, PLOTMENU_ATTRIB_XUNITS_FREQUENCY, nullptr, slot.panel);
    EXPECT_EQ(slot.xAxisMode, 3);
    // The mode did change to 3, but the marks went to the bar that was passed in, so the window's
    // own menu still shows m/z. Callers need to pass the window's bar for these items.
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_MZ));
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY));
}

TEST_F(PlotMenuTest, CursorsAndTheirReadoutsFollowAnAxisSwitch) {
    SpectrumSlot& slot = open(0, window_test::magnitudeSpectrum());
    // Clearing the flag keeps the m/z switch from cutting the range, which would move the view
    // away from the points under the cursors.
    slot.initialZoomPending = 0;
    slot.viewStart = 1000.0; // drawn point by point in every unit
    slot.viewEnd = 3000.0;
    ui::setCtrlWidth(slot.panel, PLOTPANEL_GRAPH, 1100);
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_FREQUENCY, nullptr, slot.panel);
    // 100 Hz per point: kHz 100, 200 and 150 are points 1000, 2000 and 1500.
    setCursors(slot, 100.0, 200.0);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, 150.0, 0.0);

    const SpectrumRecord& r = slot.spectrum;
    struct Case {
        int item;
        double x1, x2, cross; // where cursors 1, 2 and 3 stand afterwards
    };
    // The steps run in sequence, each starting from the axis the previous one left. The last
    // returns to the starting kHz values, so drift over the whole round trip would show.
    const Case cases[] = {
        {PLOTMENU_ATTRIB_XUNITS_MZ, SPt_tomass(1000.0, r), SPt_tomass(2000.0, r), SPt_tomass(1500.0, r)},
        {PLOTMENU_ATTRIB_XUNITS_POINT, 1000.0, 2000.0, 1500.0},
        {PLOTMENU_ATTRIB_XUNITS_FREQUENCY, 100.0, 200.0, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        PlotMenuCallback(slot.menuBar, c.item, nullptr, slot.panel);
        EXPECT_NEAR(cursorX(slot, 1), c.x1, 1e-6 * c.x1);
        EXPECT_NEAR(cursorX(slot, 2), c.x2, 1e-6 * c.x2);
        // The read-out gives the lower value first. On m/z the cursors swap order, because point
        // 1000 has a higher mass than point 2000, hence the min and max.
        EXPECT_EQ(text(slot.panel, PLOTPANEL_ZOOM),
                  os::formatC("%f - %f", std::min(cursorX(slot, 1), cursorX(slot, 2)),
                              std::max(cursorX(slot, 1), cursorX(slot, 2))));
        // The cross cursor marks the same drawn point, and its read-out says so.
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, 3, x, y);
        // The tolerance is tighter than for cursors 1 and 2, as this cursor sits on a drawn point.
        // The exact comparisons with the screen arrays below depend on that.
        EXPECT_NEAR(x, c.cross, 1e-9 * c.cross);
        int plot = 0;
        int index = 0;
        ASSERT_EQ(ui::getGraphCursorIndex(slot.panel, PLOTPANEL_GRAPH, 3, plot, index), 0);
        EXPECT_EQ(gScreenX[static_cast<std::size_t>(index)], x);
        EXPECT_EQ(gScreenY[static_cast<std::size_t>(index)], y);
        EXPECT_EQ(text(slot.panel, PLOTPANEL_CROSS), os::formatC("%f , %f", x, y));
    }
}

TEST_F(PlotMenuTest, YUnitsAndScale) {
    SpectrumSlot& slot = openKind(kDomainFrequency, 0); // samples 1 .. 97
    const int bar = slot.menuBar;

    PlotMenuCallback(bar, PLOTMENU_ATTRIB_YUNITS_RELATIVE, nullptr, slot.panel);
    EXPECT_EQ(slot.yUnits, 1);
    EXPECT_TRUE(checked(bar, PLOTMENU_ATTRIB_YUNITS_RELATIVE));
    EXPECT_FALSE(checked(bar, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE));
    std::string name;
    ui::getAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, name);
    EXPECT_EQ(name, "Relative Signal");
    // A float, to match the type of gScreenY; std::max needs both arguments to have one type.
    float top = 0.0f;
    for (int i = 0; i < gScreenCount; ++i)
        top = std::max(top, gScreenY[static_cast<std::size_t>(i)]);
    EXPECT_FLOAT_EQ(top, 100.0f);

    // Global scale is chosen while the units are relative, so the expected range is 0 to 100 and
    // not 0 to 97.
    PlotMenuCallback(bar, PLOTMENU_ATTRIB_YAXIS_GLOBAL, nullptr, slot.panel);
    EXPECT_EQ(slot.yScale, 1);
    EXPECT_TRUE(checked(bar, PLOTMENU_ATTRIB_YAXIS_GLOBAL));
    EXPECT_FALSE(checked(bar, PLOTMENU_ATTRIB_YAXIS_LOCAL));
    double lo = 0.0;
    double hi = 0.0;
    yRange(slot, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.0);
    EXPECT_DOUBLE_EQ(hi, 100.0);

    // Units and scale are restored by separate items, and each must move just its own pair of
    // check marks.
    PlotMenuCallback(bar, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, nullptr, slot.panel);
    PlotMenuCallback(bar, PLOTMENU_ATTRIB_YAXIS_LOCAL, nullptr, slot.panel);
    EXPECT_EQ(slot.yUnits, 0);
    EXPECT_EQ(slot.yScale, 0);
    EXPECT_TRUE(checked(bar, PLOTMENU_ATTRIB_YUNITS_ABSOLUTE));
    EXPECT_TRUE(checked(bar, PLOTMENU_ATTRIB_YAXIS_LOCAL));
    EXPECT_FALSE(checked(bar, PLOTMENU_ATTRIB_YAXIS_GLOBAL));
    ui::getAxisName(slot.panel, PLOTPANEL_GRAPH, ui::AxisId::Y, name);
    EXPECT_EQ(name, "Absolute Signal");
    yRange(slot, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0.0); // a magnitude spectrum starts at zero
    EXPECT_DOUBLE_EQ(hi, 97.0);
}

TEST_F(PlotMenuTest, TheHorizontalCursorKeepsItsTraceHeightAcrossYUnits) {
    SpectrumSlot& slot = openKind(kDomainFrequency, 0); // samples 1 .. 97: 97 is 100 %
    const int bar = slot.menuBar;
    PlotMenuCallback(bar, PLOTMENU_ATTRIB_YUNITS_RELATIVE, nullptr, slot.panel);
    ui::setGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, 5.0, 50.0);
    // Each step starts from the height the step before it left. If repeating the absolute units
    // rescaled again, 48.5 would become 48.5 * 0.97 = 47.045; going back gives 48.5 / 97 * 100 =
    // 50.
    const struct {
        int item;
        double y;
    } steps[] = {
        {PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, 48.5}, // 50 % of 97
        {PLOTMENU_ATTRIB_YUNITS_ABSOLUTE, 48.5}, // the same units again: no change
        {PLOTMENU_ATTRIB_YUNITS_RELATIVE, 50.0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        PlotMenuCallback(bar, step.item, nullptr, slot.panel);
        double x = 0.0;
        double y = 0.0;
        ui::getGraphCursor(slot.panel, PLOTPANEL_GRAPH, kHeightCursor, x, y);
        EXPECT_DOUBLE_EQ(x, 5.0);
        EXPECT_NEAR(y, step.y, 1e-9);
    }
}

TEST_F(PlotMenuTest, TimeOnAChromatogramShowsTheScansTransient) {
    // The process id in the folder name keeps test runs going on at the same time from sharing
    // files.
    const auto folder =
        std::filesystem::temp_directory_path() / ("qv_window_scan_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string transientPath = (folder / "scan7.Z").string();
    {
        // The inner block closes the stream, so the whole file is on disk before the menu callback
        // reads it.
        std::ofstream out(transientPath, std::ios::binary);
        out << "Trevalon Data File v4.00\nData Points: 64\nBandwidth: 500000.0\nStorage Type: float\nData:\n";
        for (int i = 0; i < 64; ++i) {
            // The values repeat from -3 to 4, which gives the yMin and yMax checked at the end.
            const float v = static_cast<float>(i % 8) - 3.0f;
            out.write(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }
    gZipEnabled = 0;
    SpectrumSlot& slot = openKind(kDomainChromatogram, 0);
    // The record names the peak file, not the transient. The switch must derive the other name
    // from it: scan7_Z.pks becomes scan7.Z in the same folder.
    slot.spectrum.path = (folder / "scan7_Z.pks").string();
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_CHROMAT, nullptr, slot.panel);
    // Cleared so that the value 1 expected after the switch can come only from loading the new
    // record, which arms the first m/z cut again.
    slot.initialZoomPending = 0;

    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_TIME, nullptr, slot.panel);
    EXPECT_EQ(slot.spectrum.path, transientPath);
    EXPECT_EQ(slot.spectrum.pointCount, 64);
    EXPECT_EQ(slot.spectrum.domain, kDomainTransient);
    EXPECT_EQ(slot.xAxisMode, 1);
    EXPECT_EQ(slot.initialZoomPending, 1);
    EXPECT_TRUE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_TIME));
    EXPECT_FALSE(checked(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_CHROMAT));
    EXPECT_EQ(xAxisName(slot), "Time (msec)");
    EXPECT_DOUBLE_EQ(slot.viewStart, 1.0);
    // The view and set ranges end at 62, two short of the 64 points, while the previous range
    // reaches 64. Points 1 to 62 make the 62 entries expected on the screen.
    EXPECT_DOUBLE_EQ(slot.viewEnd, 62.0);
    EXPECT_DOUBLE_EQ(slot.prevEnd, 64.0);
    EXPECT_DOUBLE_EQ(slot.setEnd, 62.0);
    EXPECT_FLOAT_EQ(slot.yMax, 4.0f);
    EXPECT_FLOAT_EQ(slot.yMin, -3.0f);
    EXPECT_EQ(gScreenCount, 62);
    std::filesystem::remove_all(folder);
}

// A chromatogram of Odyssey scans reads the scan's transient with the Odyssey reader.
TEST_F(PlotMenuTest, TimeOnAnOdysseyChromatogramReadsTheOdysseyScan) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("qv_window_odyssey_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string transientPath = (folder / "scan3.Z").string();
    {
        // Writes the most significant byte first, whatever the byte order of the machine running
        // the test.
        auto big32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 8), static_cast<char>(v)};
        };
        const std::string section1 = "rument control script\n";
        // Each replacement below has the length of the bytes it replaces, so the header stays at
        // 64 bytes. The data then begins at 64 + 22 = 86, after section1.
        std::string header(64, '\0');
        header.replace(8, 4, big32(static_cast<std::uint32_t>(section1.size())));
        header.replace(16, 4, big32(16 * 4));
        // The text fills bytes 52 to 63, the end of the header, and runs on into section1, which
        // is why that string starts in the middle of a word.
        header.replace(52, 12, "Odyssey inst");
        std::ofstream out(transientPath, std::ios::binary);
        out << header << section1;
        for (int i = 0; i < 16; ++i)
            out << big32(i % 2 == 0 ? 0x3F800000u : 0xC0000000u); // 1.0, -2.0
    }
    gZipEnabled = 0;
    SpectrumSlot& slot = openKind(kDomainChromatogram, 0);
    // Set after opening, as the file type is what selects the reader for the scan; openKind was
    // given 0.
    slot.spectrum.fileType = kFileTypeOdyssey;
    slot.spectrum.path = (folder / "scan3_Z.pks").string();
    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_CHROMAT, nullptr, slot.panel);
    slot.initialZoomPending = 0;

    PlotMenuCallback(slot.menuBar, PLOTMENU_ATTRIB_XUNITS_TIME, nullptr, slot.panel);
    EXPECT_EQ(slot.spectrum.path, transientPath);
    EXPECT_EQ(slot.spectrum.pointCount, 16);
    ASSERT_EQ(slot.spectrum.samples.size(), 16u);
    // Odd entries hold -2.0. A wrong byte order or data offset would give another value here, even
    // if the point count were right.
    EXPECT_EQ(slot.spectrum.samples[1], -2.0f);
    EXPECT_EQ(slot.spectrum.domain, kDomainTransient);
    std::filesystem::remove_all(folder);
}

TEST_F(PlotMenuTest, MenusSubmenusAndOtherIdsDoNothing) {
    SpectrumSlot& slot = openKind(kDomainFrequency, 0);
    // A copy, not a reference, so that changes made through slot can be seen against it.
    const SpectrumSlot before = slot;
    const int plot = slot.plotHandle;
    // The plot handle is compared afterwards as the sign that no item led to a redraw.
    for (int item : {0, 1, 2, 6, 7, 12, 13, 14, 21, 22, 25, 26, 29, 30, 43, 99})
        PlotMenuCallback(slot.menuBar, item, nullptr, slot.panel);
    EXPECT_EQ(slot.plotHandle, plot);
    EXPECT_EQ(slot.viewStart, before.viewStart);
    EXPECT_EQ(slot.xAxisMode, before.xAxisMode);

    // Without a current window nothing is touched.
    gCurrentSlot = -1;
    // An item that does act when a window is current, so the unchanged plot is due to gCurrentSlot
    // being -1 and not to the choice of item.
    PlotMenuCallback(slot.menuBar, PLOTMENU_ZOOM_FULL_RESET, nullptr, slot.panel);
    EXPECT_EQ(slot.plotHandle, plot);
}

TEST_F(PlotMenuTest, ActsOnTheCurrentSlotNotOnTheGivenPanel) {
    SpectrumSlot& first = openKind(kDomainFrequency, 0);
    SpectrumSlot& second = open(3, window_test::transient());
    // The focus event makes slot 3 current. The menu call then passes the handles of the first
    // window, yet the second one changes to point mode and the first keeps mode 1.
    Plot_Panel_Callback(second.panel, ui::EVENT_GOT_FOCUS, nullptr, 0, 0);
    PlotMenuCallback(first.menuBar, PLOTMENU_ATTRIB_XUNITS_POINT, nullptr, first.panel);
    EXPECT_EQ(second.xAxisMode, 0);
    EXPECT_EQ(first.xAxisMode, 1);
}

} // namespace
