// The time-shift tool: the snapped time and points, the shift, and the saved transient.
#include "transform/commands/time_shift_panel.h"

#include "phasing_test_env.h"

#include "program/transform_state.h"
#include "spectrum/dat_reader.h"
#include "spectrum/dat_writer.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/panels.h"

#include "panels/phase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kWindow = 3;

class TimeShift : public phasing_test::PhasingWindowTest {
protected:
    void SetUp() override {
        PhasingWindowTest::SetUp();
        // The process id keeps test programs running at the same time out of each other's folders.
        folder_ = fs::temp_directory_path() / ("qv-timeshift-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is ignored instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        PhasingWindowTest::TearDown();
    }

    // A transient of 16 samples 0, 1, 2, ... read from a data file of the program's own kind.
    void openTransient() {
        const std::string path = (folder_ / "run.dat").string();
        std::vector<float> samples(16);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(i);
        std::ofstream out(path, std::ios::binary);
        out << "ORVEX Data File v3\nData Points: 16\nStorage Type: float\nBandwidth: 1000000\nData:\n";
        // 16 floats of 4 bytes each make the 64 bytes, written raw straight after the "Data:"
        // line.
        out.write(reinterpret_cast<const char*>(samples.data()), 64);
        // Closing flushes the stream, so the reader below finds the whole file.
        out.close();
        SpectrumRecord r;
        Set_Default_Parameters(r);
        DataFileExtras extras;
        RecordingSink sink;
        ASSERT_EQ(readOrvexData(path, r, ReaderSettings{}, extras, sink), 0);
        r.bandwidth = 1.0e6;
        r.parentSlot = -1;
        open(kWindow, std::move(r));
    }
    // Runs the menu callback directly and takes the handle it leaves in gTimeShiftPanel, which
    // stays 0 when the tool refuses to open.
    void openTool() {
        TrevalonTimeShift_callback(0, 0, nullptr, 0);
        panel_ = gTimeShiftPanel;
    }
    // Sets the time in milliseconds, then calls the value-changed callback by hand, since that is
    // what snaps the time and fills in the points.
    void enter(double ms) {
        ui::setCtrlVal(panel_, TIMESHIFT_TIME, ms);
        TimeVal_callback(panel_, TIMESHIFT_TIME, ui::EVENT_VAL_CHANGED, nullptr, 0, 0);
    }
    // Returns a copy, so a result taken earlier is not altered by a later shift.
    std::vector<float> samples() const {
        const SpectrumRecord& r = slotAt(kWindow).spectrum;
        return std::vector<float>(r.samples.data(), r.samples.data() + r.pointCount);
    }

    fs::path folder_;
    int panel_ = 0;
};

TEST_F(TimeShift, OpensOnlyOverATransient) {
    open(kWindow, window_test::magnitudeSpectrum(64));
    openTool();
    EXPECT_EQ(gTimeShiftPanel, 0) << "not loaded for a spectrum";
    open(kWindow, window_test::transient(64));
    openTool();
    ASSERT_GT(panel_, 0);
    // Here and below, each variable starts at a value the check would reject, so a getter that
    // wrote nothing would fail the test.
    bool visible = false;
    ui::getPanelVisible(panel_, visible);
    EXPECT_TRUE(visible);
    bool dimmed = false;
    ui::getCtrlDimmed(panel_, TIMESHIFT_START, dimmed);
    EXPECT_TRUE(dimmed) << "until a time is entered";
    double min = -1.0, max = 0.0;
    ui::getCtrlRange(panel_, TIMESHIFT_TIME, min, max);
    EXPECT_EQ(min, 0.0) << "no negative time";
}

TEST_F(TimeShift, TheTimeIsSnappedToWholeSamples) {
    open(kWindow, window_test::transient(64)); // 1 MHz bandwidth: 2 samples a microsecond
    openTool();
    // At 2000 samples a millisecond, 1.3 ms is exactly 2600 points. 0.0004 ms is 0.8 of a sample,
    // which rounds to 1 and is shown as 0.0005 ms. The 2600 exceeds the 64 points of the record,
    // so snapping does not clip to its length.
    struct Case {
        double entered;
        int points;
        double shown;
    } cases[] = {{1.3, 2600, 1.3}, {0.0004, 1, 0.0005}, {0.0, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        enter(c.entered);
        EXPECT_EQ(ui::ctrlInt(panel_, TIMESHIFT_POINTS), c.points);
        EXPECT_DOUBLE_EQ(number(panel_, TIMESHIFT_TIME), c.shown);
        // Any entry enables Start, even a time of zero.
        bool dimmed = true;
        ui::getCtrlDimmed(panel_, TIMESHIFT_START, dimmed);
        EXPECT_FALSE(dimmed);
    }
}

TEST_F(TimeShift, StartShiftsAndSavesTheTransientUnderTheChosenName) {
    openTransient();
    openTool();
    enter(0.0015); // 3 samples
    const std::string saved = (folder_ / "shifted.dat").string();
    // The file dialog's answer has to be queued before Start is pressed, because the callback asks
    // for the name while it runs.
    popups().expectFileSelect("Select file to save new ORVEX File", ui::VAL_NEW_FILE_SELECTED, saved);
    ui::callCtrlCallback(panel_, TIMESHIFT_START, ui::EVENT_COMMIT);
    // Point i takes the value of point i + 3 as far as point 12, which gets 15. Points 13 to 15
    // have nothing to take and keep their old values, so the length stays 16.
    const std::vector<float> expected = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 13, 14, 15};
    EXPECT_EQ(samples(), expected) << "the last three samples stay";
    EXPECT_EQ(slotAt(kWindow).spectrum.timeShiftPoints, 3);
    bool visible = true;
    ui::getPanelVisible(panel_, visible);
    EXPECT_FALSE(visible);

    // Reading the saved file back into a new record shows that the shifted samples reached the
    // disk, not just the window.
    SpectrumRecord back;
    Set_Default_Parameters(back);
    DataFileExtras extras;
    RecordingSink sink;
    ASSERT_EQ(readOrvexData(saved, back, ReaderSettings{}, extras, sink), 0);
    ASSERT_EQ(back.pointCount, 16);
    EXPECT_EQ(std::vector<float>(back.samples.data(), back.samples.data() + 16), expected);
}

TEST_F(TimeShift, ACancelledDialogSavesNothingAndCancelOnlyHides) {
    openTransient();
    openTool();
    enter(0.0005); // 1 sample
    popups().expectFileSelect("Select file to save new ORVEX File", ui::VAL_NO_FILE_SELECTED);
    ui::callCtrlCallback(panel_, TIMESHIFT_START, ui::EVENT_COMMIT);
    // The shift stands although the dialog was cancelled: the first sample is now 1, and only the
    // saving was given up.
    EXPECT_EQ(samples()[0], 1.0f);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1) << "run.dat alone";

    // Start hid the panel, so it is shown again; otherwise the check that Cancel hides it would
    // prove nothing.
    ui::displayPanel(panel_);
    enter(0.0005);
    ui::callCtrlCallback(panel_, TIMESHIFT_CANCEL, ui::EVENT_COMMIT);
    // A second shift by one sample would have made this 2.
    EXPECT_EQ(samples()[0], 1.0f) << "no second shift";
    bool visible = true;
    ui::getPanelVisible(panel_, visible);
    EXPECT_FALSE(visible);
    EXPECT_EQ(StoreShiftedFile(), 0);
}

} // namespace
