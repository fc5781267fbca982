// The experiment-script readers: excitation duration, sweep values, delay and detection
// bandwidth from a data file's header, and the excitation band as m/z.
#include "transform/excitation_script.h"

#include "transform/tests/script_file.h"
#include "transform/tests/transform_test_support.h"

#include "scriptview/frequency_mass.h"

#include "platform/os/regular_file.h"
#include "platform/os/testing.h"
#include "platform/os/trace.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using transform_test::chirpScript;
using transform_test::ScriptFile;

// What an output holds before a reader runs: a value no script gives.
constexpr double kUnset = -7.0;
const std::string kNoDataMarker = "File Input Error|No Data Marker Found";

// The five outputs of the GetExciteTime family.
struct Outputs {
    double high = kUnset;
    double low = kUnset;
    double rate = kUnset;
    double delay = kUnset;
    double bandwidth = kUnset;

    bool untouched() const {
        return high == kUnset && low == kUnset && rate == kUnset && delay == kUnset && bandwidth == kUnset;
    }
};

class ExcitationScript : public transform_test::EngineTest {
protected:
    // Puts the script's file behind the window's record.
    SpectrumRecord& useScript(const ScriptFile& file) {
        Set_Default_Parameters(window);
        window.path = file.path();
        return window;
    }

    double exciteTime(Outputs& o, int fromSweep, int quiet = 1) {
        return GetExciteTimeFrom(&window, &o.high, &o.low, &o.rate, &o.delay, &o.bandwidth, fromSweep, quiet,
                                 source, sink);
    }
    double exciteTime2(Outputs& o) {
        return GetExciteTime2From(&window, &o.high, &o.low, &o.rate, &o.delay, &o.bandwidth, source, sink);
    }

    SpectrumRecord window;
    ExcitationSource source; // the script, unless a test types the values
};

TEST_F(ExcitationScript, GetExciteTimeStopsAtTheDetectionEvent) {
    const ScriptFile file(chirpScript());
    useScript(file);
    for (int fromSweep : {0, 1}) {
        SCOPED_TRACE(fromSweep);
        Outputs o;
        // The excitation event's time, or |1e6 - 1e5| / 150 / 1e6 from the sweep.
        EXPECT_DOUBLE_EQ(exciteTime(o, fromSweep), fromSweep ? 0.006 : 0.002);
        EXPECT_EQ(o.high, 1000000.0);
        EXPECT_EQ(o.low, 100000.0);
        EXPECT_EQ(o.rate, 150.0);
        // The detection event's 0.5 ms is taken off again.
        EXPECT_NEAR(o.delay, 0.0001, 1e-15);
        // The scan stopped at the detection line, before the bandwidth: none was read.
        EXPECT_EQ(o.bandwidth, 0.0);
    }
}

TEST_F(ExcitationScript, GetExciteTime2And3ReadOnToTheDataMarker) {
    const ScriptFile file(chirpScript());
    SpectrumRecord& record = useScript(file);
    Outputs o;
    EXPECT_DOUBLE_EQ(exciteTime2(o), 0.006);
    EXPECT_EQ(o.high, 1000000.0);
    EXPECT_EQ(o.low, 100000.0);
    EXPECT_EQ(o.rate, 150.0);
    EXPECT_NEAR(o.delay, 0.0001, 1e-15);
    EXPECT_EQ(o.bandwidth, 1000000.0);

    // Without the first output nothing is written.
    Outputs rest;
    EXPECT_DOUBLE_EQ(GetExciteTime2From(&window, nullptr, &rest.low, &rest.rate, &rest.delay, &rest.bandwidth,
                                        source, sink),
                     0.006);
    EXPECT_TRUE(rest.untouched());

    EXPECT_DOUBLE_EQ(GetExciteTime3From(record, source, sink), 0.006);
    EXPECT_DOUBLE_EQ(record.exciteDuration, 0.006);
    EXPECT_EQ(record.finalFrequency, 1000000.0);
    EXPECT_EQ(record.initialFrequency, 100000.0);
    EXPECT_EQ(record.sweepRate, 150.0);
    EXPECT_NEAR(record.phaseDelay, 0.0001, 1e-15);

    // GetExciteTime4 is GetExciteTime without the manual excitation.
    Outputs four;
    EXPECT_DOUBLE_EQ(
        GetExciteTime4From(&window, &four.high, &four.low, &four.rate, &four.delay, &four.bandwidth, 1, sink),
        0.006);
    EXPECT_NEAR(four.delay, 0.0001, 1e-15);
    EXPECT_EQ(four.bandwidth, 0.0);
}

TEST_F(ExcitationScript, OnlyAChirpWritesTheOutputsAndCaseDoesNotMatter) {
    struct Case {
        std::vector<std::string> lines;
        bool chirp;
    };
    std::vector<std::string> capitals = chirpScript("Chirp");
    for (std::string& line : capitals)
        for (char& c : line)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const Case cases[] = {
        {chirpScript("Chirp"), true},
        {capitals, true}, // keys and mode all in capitals
        {chirpScript("SWIFT"), false},
        {chirpScript("swift chirp"), false},
        {chirpScript("single frequency"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[2]);
        const ScriptFile file(c.lines);
        useScript(file);
        Outputs o;
        // The duration is the event's time whatever the mode.
        EXPECT_DOUBLE_EQ(exciteTime(o, 0), 0.002);
        EXPECT_EQ(o.untouched(), !c.chirp);
        if (c.chirp) {
            EXPECT_EQ(o.low, 100000.0);
            EXPECT_NEAR(o.delay, 0.0001, 1e-15);
        }
        Outputs o2;
        EXPECT_DOUBLE_EQ(exciteTime2(o2), c.chirp ? 0.006 : 0.0);
        EXPECT_EQ(o2.untouched(), !c.chirp);
    }
}

TEST_F(ExcitationScript, ADisabledEventAddsNothingAndItsLinesAreSkipped) {
    std::vector<std::string> lines = chirpScript();
    // An event of 0.3 ms between excitation and detection that did not run; its lines up to
    // "endevent:" would otherwise change the start frequency and the delay.
    lines.insert(lines.begin() + 7,
                 {"time: 0.0003", "disabled event", "lowfreq: 5", "time: 0.7", "endevent:"});
    const ScriptFile file(lines);
    useScript(file);
    Outputs o;
    EXPECT_DOUBLE_EQ(exciteTime(o, 0), 0.002);
    EXPECT_NEAR(o.delay, 0.0001, 1e-15);
    EXPECT_EQ(o.low, 100000.0);
    Outputs o2;
    EXPECT_DOUBLE_EQ(exciteTime2(o2), 0.006);
    EXPECT_NEAR(o2.delay, 0.0001, 1e-15);
}

TEST_F(ExcitationScript, NoDataMarkerOrNoFileGivesMinusOneAndTheMessage) {
    // Without "Data:" and without the detection line that would stop the scan before it.
    std::vector<std::string> noMarker = chirpScript();
    noMarker.erase(noMarker.begin() + 8);
    noMarker.pop_back();
    const ScriptFile file(noMarker);
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        SpectrumRecord& record = useScript(file);
        if (missing)
            record.path = file.path() + ".absent";
        Outputs o;
        EXPECT_EQ(exciteTime(o, 1), kNoScriptDuration);
        EXPECT_EQ(exciteTime2(o), kNoScriptDuration);
        EXPECT_EQ(GetExciteTime4From(&window, &o.high, &o.low, &o.rate, &o.delay, &o.bandwidth, 0, sink),
                  kNoScriptDuration);
        SpectrumRecord copy = record;
        EXPECT_EQ(GetExciteTime3From(copy, source, sink), kNoScriptDuration);
        EXPECT_EQ(copy.exciteDuration, record.exciteDuration);
        EXPECT_TRUE(o.untouched());
        double larger = kUnset;
        double smaller = kUnset;
        EXPECT_EQ(GetExciteMaxMinfromScriptFrom(&larger, &smaller, &window, 0, 0.0, 0.0, sink), -1);
        EXPECT_EQ(larger, kUnset);
        EXPECT_EQ(smaller, kUnset);
        EXPECT_EQ(takeMessages(), std::vector<std::string>(5, kNoDataMarker));
    }
}

// A script path that is there but is no file to read (a FIFO, a link to /dev/zero, a folder)
// is refused at once by every reader, which names the file and the cause.
TEST_F(ExcitationScript, NoFileToReadIsNamedWithItsCause) {
    os::testing::HostileFiles files("qv-script-hostile");
    ASSERT_TRUE(files.ok());
    for (const auto& file : files.notRegular()) {
        SCOPED_TRACE(file.name);
        Set_Default_Parameters(window);
        window.path = file.path;
        Outputs o;
        EXPECT_EQ(exciteTime(o, 1), kNoScriptDuration);
        EXPECT_EQ(exciteTime2(o), kNoScriptDuration);
        SpectrumRecord copy = window;
        EXPECT_EQ(GetExciteTime3From(copy, source, sink), kNoScriptDuration);
        double larger = kUnset;
        EXPECT_EQ(GetExciteMaxMinfromScriptFrom(&larger, nullptr, &window, 0, 0.0, 0.0, sink), -1);
        EXPECT_TRUE(o.untouched());
        const std::string refused =
            std::string("File Input Error|Could not read the file ") + file.path + ": " + file.cause;
        EXPECT_EQ(takeMessages(), std::vector<std::string>(4, refused));
        int openError = 0;
        EXPECT_FALSE(readExciteBand(file.path, openError).marker);
        EXPECT_EQ(os::openFailureCause(openError), file.cause);
    }
}

// The phase constant search's scan of the excitation band: the band from the line that holds the
// marker behind its keys, 1 Hz where none is given, and no marker in a header without one.
TEST_F(ExcitationScript, TheExciteBandScanStopsAtItsMarkerLine) {
    const ScriptFile file(
        {"ORVEX Data File v4.0", "lowfreq: 120000", "", "highfreq: 900000 Data: x", "hifreq: 5"});
    int openError = -1;
    const ExciteBand band = readExciteBand(file.path(), openError);
    EXPECT_EQ(openError, 0);
    EXPECT_TRUE(band.marker);
    EXPECT_EQ(band.low, 120000.0);
    EXPECT_EQ(band.high, 900000.0);
    const ScriptFile none({"ORVEX Data File v4.0", "hifreq: 5"});
    const ExciteBand without = readExciteBand(none.path(), openError);
    EXPECT_FALSE(without.marker);
    EXPECT_EQ(without.low, 1.0);
    EXPECT_EQ(without.high, 5.0);
    EXPECT_FALSE(readExciteBand(none.path() + ".absent", openError).marker);
    EXPECT_EQ(openError, ENOENT);
}

TEST_F(ExcitationScript, TheDetectionLineEndsTheScanOfGetExciteTimeOnly) {
    std::vector<std::string> lines = chirpScript();
    lines.pop_back();
    const ScriptFile file(lines);
    useScript(file);
    Outputs o;
    EXPECT_DOUBLE_EQ(exciteTime(o, 0), 0.002);
    EXPECT_EQ(exciteTime2(o), kNoScriptDuration);
    EXPECT_EQ(takeMessages(), std::vector<std::string>{kNoDataMarker});
}

TEST_F(ExcitationScript, AZeroSweepRateGivesNoSweepDuration) {
    std::vector<std::string> lines = chirpScript();
    lines[5] = "sweeprate: 0";
    const ScriptFile file(lines);
    SpectrumRecord& record = useScript(file);
    Outputs o;
    // The excitation event's own time stays.
    EXPECT_DOUBLE_EQ(exciteTime(o, 1), 0.002);
    EXPECT_EQ(o.rate, 0.0);
    Outputs o2;
    EXPECT_EQ(exciteTime2(o2), 0.0);
    EXPECT_EQ(o2.rate, 0.0);
    EXPECT_EQ(GetExciteTime3From(record, source, sink), 0.0);
    EXPECT_EQ(record.exciteDuration, 0.0);
}

TEST_F(ExcitationScript, ALongLineDoesNotDisturbTheLinesAfterIt) {
    std::vector<std::string> lines = chirpScript();
    lines.insert(lines.begin() + 3, std::string(20000, 'x'));
    const ScriptFile file(lines);
    useScript(file);
    Outputs o;
    EXPECT_DOUBLE_EQ(exciteTime(o, 1), 0.006);
    EXPECT_EQ(o.low, 100000.0);
    EXPECT_NEAR(o.delay, 0.0001, 1e-15);
}

TEST_F(ExcitationScript, TheManualExcitationReplacesTheScriptExceptForGetExciteTime4) {
    const ScriptFile file(chirpScript());
    useScript(file);
    source.useManual = true;
    source.manual.lowFrequency = 200000.0;
    source.manual.highFrequency = 500000.0;
    source.manual.sweepRate = 100.0;
    source.manual.delayMs = 2.5;
    source.manual.detectionBandwidth = 750000.0;
    Outputs o;
    EXPECT_EQ(exciteTime(o, 0), 0.0); // no event time without a script
    EXPECT_EQ(o.low, 200000.0);
    EXPECT_EQ(o.high, 500000.0);
    EXPECT_EQ(o.rate, 100.0);
    EXPECT_DOUBLE_EQ(o.delay, 0.0025);
    EXPECT_EQ(o.bandwidth, 750000.0);
    EXPECT_DOUBLE_EQ(exciteTime(o, 1), 0.003);
    EXPECT_DOUBLE_EQ(exciteTime2(o), 0.003);

    Outputs four;
    EXPECT_DOUBLE_EQ(
        GetExciteTime4From(&window, &four.high, &four.low, &four.rate, &four.delay, &four.bandwidth, 0, sink),
        0.002);
    EXPECT_EQ(four.low, 100000.0);
}

TEST_F(ExcitationScript, TheTraceLinesFollowTheQuietFlag) {
    const ScriptFile file(chirpScript());
    useScript(file);
    Outputs o;
    os::TraceCapture trace;
    exciteTime(o, 0, 0);
    EXPECT_EQ(trace.text(), "OpenFile in GetExciteTime\nCloseFile in GetExciteTime\n");
    trace.clear();
    exciteTime(o, 0, 1);
    exciteTime2(o);
    EXPECT_EQ(trace.text(), "");
}

TEST_F(ExcitationScript, TheExcitationBandAsMz) {
    const ScriptFile file(chirpScript());
    SpectrumRecord& record = useScript(file);
    double larger = 0.0;
    double smaller = 0.0;
    ASSERT_EQ(GetExciteMaxMinfromScriptFrom(&larger, &smaller, &window, 0, 0.0, 0.0, sink), 0);
    const double band[2] = {100000.0, 1000000.0};
    double mz[2] = {0.0, 0.0};
    Freq_tomass(band, mz, 2, record);
    EXPECT_EQ(larger, mz[0]); // the lower frequency is the larger m/z
    EXPECT_EQ(smaller, mz[1]);
    EXPECT_NEAR(larger, 475.0297375319523, 1e-9);

    // Frequencies given: low = high gives two equal m/z values.
    ASSERT_EQ(GetExciteMaxMinfromScriptFrom(&larger, &smaller, &window, 1, 250000.0, 250000.0, sink), 0);
    EXPECT_EQ(larger, smaller);
    const double f = 250000.0;
    Freq_tomass(&f, mz, 1, record);
    EXPECT_EQ(larger, mz[0]);
}

} // namespace
