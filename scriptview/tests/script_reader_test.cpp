// The experiment-script reader: the probe, the full read into the script records, the event
// keys, the label section and every failure, over scripts written as text.
#include "scriptview/script_reader.h"

#include "scriptview/tests/script_fixture.h"

#include "spectrum/zip_container.h"

#include "platform/os/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using script_fixture::joined;
using script_fixture::twoLoopHeader;

// Gives each test its own scratch folder, message sink and reader context, and carries state from
// one read to the next inside a test. The flags a read returns are the starting flags of the next,
// so a test that needs a given digitizer must set it again after a read that may have changed it.
// Messages pile up in the sink until the test clears them.
class ScriptReaderTest : public ::testing::Test {
protected:
    // Without a folder, write() would build paths at the file system's root, so a test stops here
    // when the folder could not be made.
    void SetUp() override { ASSERT_FALSE(folder.path().empty()); }

    // The default name is the same for each call and the file is truncated, so a second write
    // replaces the first script. Tests that need two files at once pass their own name.
    std::string write(const std::string& text, const std::string& name = "run.dat") {
        const std::string path = folder.path() + "/" + name;
        script_fixture::writeText(path, text);
        return path;
    }
    int read(const std::string& text, double version = 4.0, int probe = 0) {
        // The version goes in and out: the reader starts from the given number, and load()
        // overwrites lastVersion with the one it returns.
        lastVersion = version;
        return load(write(text), lastVersion, probe);
    }
    // Reads path as the viewer's commands do: from the flags kept here, keeping what the
    // read returns (the script of a read that began, the flags, the acquired points).
    int load(const std::string& path, double& version, int probe) {
        // The fixture's flags replace those in the context before each read, so a test must set
        // flags, as a value put in context.flags would be lost here.
        context.flags = flags;
        ScriptReadResult result = readScript(path, version, probe, context);
        version = result.version;
        flags = result.flags;
        // A read that reports no count leaves the earlier value, so acquiredPoints says something
        // about a read only if that read met a detection.
        if (result.acquiredPoints)
            acquiredPoints = *result.acquiredPoints;
        // A read that returns no script leaves the earlier tree in place. One that returns a
        // script frees the earlier tree, and with it whatever references a test still holds into
        // it.
        if (result.script)
            script = std::move(result.script);
        return result.status;
    }
    // The full read of a version 3 data file whose only event has the given lines.
    const ScriptEvent& oneEvent(const std::vector<std::string>& eventLines) {
        // The smallest hierarchy that reaches an event: one loop, one table, one event name. The
        // returned reference points into script, so it holds only until the next read that yields
        // a tree; callers check one event before asking for another, or copy the part they need.
        std::vector<std::string> lines = {"ORVEX Data File v3",
                                          "Begin Experiment Sequence",
                                          "expcount: 1",
                                          "experiment:x",
                                          "L:1",
                                          "endexperiment:",
                                          "loop:",
                                          "T:1",
                                          "endloop:",
                                          "table:",
                                          "only",
                                          "endtable:"};
        lines.insert(lines.end(), eventLines.begin(), eventLines.end());
        // The closing line is added here, so callers pass only the keys of the event.
        lines.push_back("endevent:");
        // ASSERT_EQ cannot be used in a function that returns a value, so a wrong status is
        // recorded and the code goes on. Version 3.0 has no label section to read, which lets the
        // file end right after the event.
        EXPECT_EQ(read(joined(lines), 3.0), 0);
        return script->loops.at(0).tables.at(0).events.at(0);
    }

    // Members are built in the order written, and context takes sink in its initializer, so sink
    // has to stay above it.
    os::testing::ScratchFolder folder{"qv-script-test"};
    RecordingSink sink;
    ScriptReadContext context{sink, nullptr, {}};
    double lastVersion = 0.0;
    ScriptReaderFlags flags;
    std::unique_ptr<ScriptRecord> script;
    int acquiredPoints = 0;
};

TEST_F(ScriptReaderTest, ProbeReadsVersionDigitizerAndBits) {
    struct Case {
        const char* first;
        double version;
    };
    // The number is taken after a lower-case "v": "v4.00" gives 4.0 and "v3" gives 3.0, while a
    // line with no number or with a capital "V" gives 0.0.
    for (const Case& c : {Case{"Trevalon Data File v4.00", 4.0}, Case{"ORVEX Data File v3", 3.0},
                          Case{"ORVEX Data File", 0.0}, Case{"ORVEX Data File V5", 0.0}}) {
        std::vector<std::string> lines = twoLoopHeader();
        lines[0] = c.first;
        // Starting from 9.0, which none of the cases expects, shows that the probe writes the
        // version even when the line has none.
        EXPECT_EQ(read(joined(lines), 9.0, 1), 0) << c.first;
        EXPECT_DOUBLE_EQ(lastVersion, c.version) << c.first;
    }
    // Above 3.0 the "Digitizer:" line sets one flag alone; the bit count likewise.
    struct Digitizer {
        const char* name;
        int hp, tek, ni;
    };
    // Each row holds the flags expected after the probe, starting from 1, 1, 0. The name "OTHER"
    // is not recognised and leaves all three as they were, hence its 1, 1, 0.
    for (const Digitizer& d : {Digitizer{"HP_DIGITIZER", 1, 0, 0}, Digitizer{"TEK_DIGITIZER", 0, 1, 0},
                               Digitizer{"NI_DIGITIZER", 0, 0, 1}, Digitizer{"OTHER", 1, 1, 0}}) {
        flags.digitizerHp = 1, flags.digitizerTek = 1, flags.digitizerNi = 0;
        flags.bits160 = 1;
        // The 3.0 is only the starting value; the probe takes 4.0 from the first line, and so goes
        // on to the "Digitizer:" line.
        EXPECT_EQ(read(joined(twoLoopHeader(d.name)), 3.0, 1), 0);
        EXPECT_EQ(flags.digitizerHp, d.hp) << d.name;
        EXPECT_EQ(flags.digitizerTek, d.tek) << d.name;
        EXPECT_EQ(flags.digitizerNi, d.ni) << d.name;
        // The header says 96 bits, so the mark for 160 set before the probe has to be gone
        // afterwards.
        EXPECT_EQ(flags.bits96, 1);
        EXPECT_EQ(flags.bits160, 0);
    }
    // A probe reads no script.
    EXPECT_EQ(script, nullptr);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ScriptReaderTest, FullReadBuildsTheHierarchyAndLabels) {
    flags.digitizerHp = 0, flags.digitizerTek = 0, flags.digitizerNi = 1;
    // Carriage returns before the line feeds must not end up in the texts: the names below are
    // compared exactly, so "demo" with a trailing return would fail.
    ASSERT_EQ(read(joined(twoLoopHeader(), "\r\n")), 0);
    EXPECT_TRUE(sink.messages.empty());
    ASSERT_NE(script, nullptr);
    const ScriptRecord& s = *script;
    EXPECT_EQ(s.experimentName, "demo");
    EXPECT_EQ(s.experimentCount, 3);
    ASSERT_EQ(s.loops.size(), 2u);
    EXPECT_EQ(s.loops[0].name, "Quench");
    EXPECT_EQ(s.loops[1].count, 5);
    ASSERT_EQ(s.loops[1].tables.size(), 2u);
    EXPECT_EQ(s.loops[1].tables[1].name, "DetectTable");
    EXPECT_EQ(s.loops[1].tables[1].count, 4);
    const auto& excite = s.loops[1].tables[0].events;
    ASSERT_EQ(excite.size(), 2u);
    EXPECT_EQ(excite[1].name, "excite");
    ASSERT_TRUE(excite[1].excitation);
    EXPECT_FALSE(excite[1].excitation->swift); // released: not a SWIFT excitation
    EXPECT_DOUBLE_EQ(excite[1].excitation->highFrequency, 600000.0);
    // The excitation's time is set at "excite:" from the defaults, later lines change only the record.
    EXPECT_DOUBLE_EQ(excite[1].time, 0.0005);
    const ScriptEvent& detect = s.loops[1].tables[1].events[1];
    ASSERT_TRUE(detect.detection);
    EXPECT_EQ(detect.detection->mode, kDetectDHeterodyne);
    EXPECT_DOUBLE_EQ(detect.detection->referenceFrequency, 150000.0);
    // No line of the script states a bandwidth and the HP flag is off, so the default 500000 Hz
    // applies: 262144 points at twice that rate last 0.262144 s.
    EXPECT_DOUBLE_EQ(detect.time, 262144 / (2.0 * 500000.0));
    EXPECT_EQ(acquiredPoints, 262144);
    EXPECT_EQ(s.lastDataCount, 262144);
    // "detect" is the last event of the script, so its time is the one left in the record.
    EXPECT_DOUBLE_EQ(s.lastEventTime, detect.time);
    // Labels, with the fallbacks of the lines the file leaves out, and the trap index.
    EXPECT_TRUE(s.voltageLabelsRead);
    EXPECT_EQ(s.voltageLabels[0], "Plate 1");
    EXPECT_EQ(s.voltageLabels[7], "Plate 8");
    EXPECT_EQ(s.voltageLabels[8], "Voltage 9");
    EXPECT_EQ(s.voltageLabels[13], "Voltage 14");
    EXPECT_EQ(s.triggerLabels[15], "Line 16");
    EXPECT_EQ(s.triggerLabels[16], "Trigger 17");
    EXPECT_EQ(s.triggerLabels[23], "Trigger 24");
    // The file counts from 1 and the record from 0, so "Trap DAC: 2" becomes index 1. This header
    // has no earlier trap line, so the label section is what supplies it.
    EXPECT_EQ(s.trapIndex, 1);
    EXPECT_EQ(flags.trapIndexSet, 1);
    EXPECT_EQ(s.currentTable, 0);
}

TEST_F(ScriptReaderTest, LabelSectionWithAllFourteenVoltagesAndTwentyFourTriggers) {
    std::vector<std::string> lines = twoLoopHeader();
    auto at = std::find(lines.begin(), lines.end(), "Trap DAC: 2");
    // Inserting from 14 down to 9 at one spot leaves the lines in rising order, between "Voltage
    // 8" and the trap line. The iterator is taken anew from each insert because the old one is
    // invalid once the vector has changed.
    for (int i = 14; i >= 9; --i)
        at = lines.insert(at, "Voltage " + std::to_string(i) + ": \"Rod " + std::to_string(i) + "\"");
    auto digitizer = std::find(lines.begin(), lines.end(), "Digitizer: NI_DIGITIZER");
    // The label text itself holds a quote: the line for 17 reads Trigger 17: "Gate "17", so a
    // reader that stopped at the second quote would return only "Gate ".
    for (int i = 24; i >= 17; --i)
        digitizer = lines.insert(digitizer,
                                 "Trigger " + std::to_string(i) + ": \"Gate \"" + std::to_string(i) + "\"");
    ASSERT_EQ(read(joined(lines)), 0);
    EXPECT_EQ(script->voltageLabels[8], "Rod 9");
    EXPECT_EQ(script->voltageLabels[13], "Rod 14");
    EXPECT_EQ(script->triggerLabels[16], "Gate \"17"); // first to last quote
    EXPECT_EQ(script->trapIndex, 1);
    // Version 3.0 reads no label section.
    ASSERT_EQ(read(joined(lines), 3.0), 0);
    // The second read built a new tree, so the mark is false although the first read had found the
    // labels.
    EXPECT_FALSE(script->voltageLabelsRead);
}

TEST_F(ScriptReaderTest, EventKeys) {
    // "loops:" outside 1 to 255 gives 1.
    for (auto [text, loops] : {std::pair{"loops:0", 1}, {"loops:300", 1}, {"loops:255", 255}, {"loops:7", 7}})
        EXPECT_EQ(oneEvent({"excite:", text}).excitation->loops, loops) << text;
    // "trig:" n, one separator, value; "volt:" likewise, with its set mark.
    const ScriptEvent& e = oneEvent({"trig:3,1", "volt:12=-4.5", "trig:25,1", "volt:0=3"});
    // Keys count from 1 and arrays from 0: "trig:3" lands in element 2 and "volt:12" in element
    // 11. "trig:25" and "volt:0" lie outside the 24 triggers and 14 voltages, and the read still
    // succeeds.
    EXPECT_EQ(e.triggers[2], 1);
    EXPECT_FLOAT_EQ(e.voltages[11], -4.5f);
    EXPECT_EQ(e.voltageSet[11], 1);
    // The default excitation.
    const ExciteRecord x = *oneEvent({"excite:"}).excitation;
    // The record's own default length is 0, so this value is worked out when "excite:" is read:
    // 500000 Hz swept at 1000 Hz per microsecond takes 500 microseconds, or 0.0005 s.
    EXPECT_DOUBLE_EQ(x.length, 0.0005);
    EXPECT_DOUBLE_EQ(x.clockRate, 25000000.0);
    EXPECT_DOUBLE_EQ(x.msms.bandwidth, 2500000.0);
    EXPECT_DOUBLE_EQ(x.msms.frequencyCutoff, 50000.0);
    EXPECT_EQ(x.msms.dataCount, 65536);
    // Modes: the last word found wins.
    EXPECT_EQ(oneEvent({"excite:", "emode: swift"}).excitation->mode, kExciteSwift);
    // "msms" stands first on the line and still wins over "single_freq", so the place of a word on
    // the line does not decide the mode.
    EXPECT_EQ(oneEvent({"excite:", "emode: msms single_freq"}).excitation->mode, kExciteMsms);
    EXPECT_EQ(oneEvent({"detect:", "dmode: aheterodyne"}).detection->mode, kDetectAHeterodyne);
    // Lines that need a record are ignored without one.
    const ScriptEvent& bare = oneEvent({"lowfreq:5", "datacount:9", "disabled event"});
    EXPECT_FALSE(bare.excitation);
    EXPECT_FALSE(bare.detection);
    // The disabled mark belongs to the event itself, so it needs neither a detection nor an
    // excitation.
    EXPECT_EQ(bare.disabled, 1);
    // A SWIFT excitation keeps its record and file name.
    const ScriptEvent& swift = oneEvent({"excite:", "emode: swift", "eswiftfile_name:pulse.swf"});
    // The test has to stop here when the record is absent, since the next line reads through the
    // optional.
    ASSERT_TRUE(swift.excitation->swift);
    EXPECT_EQ(swift.excitation->swift->fileName, "pulse.swf");
}

TEST_F(ScriptReaderTest, HpBandwidthCodeAndDataCount) {
    // The flag stays set through the reads of this test because load() feeds back what each one
    // returns.
    flags.digitizerHp = 1;
    const ScriptEvent& e = oneEvent({"detect:", "dmode: dheterodyne", "dhpbandwidth:3"});
    // With the code line alone, 3 gives 20480000 / 2^3 = 2560000 Hz.
    EXPECT_DOUBLE_EQ(e.detection->bandwidth, 2560000.0);
    const ScriptEvent& f = oneEvent({"detect:", "dmode: dheterodyne", "dhpbandwidth:3", "datacount:1024"});
    // A "datacount:" line after the code works the bandwidth out again, now as 20480000 / 2^4 =
    // 1280000 Hz, half of the value above. The order of the two lines therefore matters to this
    // result.
    EXPECT_DOUBLE_EQ(f.detection->bandwidth, 1280000.0);
    // The time follows the new bandwidth: 1024 / 2560000 = 0.0004 s. With the earlier 2560000 Hz
    // it would be half as long.
    EXPECT_DOUBLE_EQ(f.time, 1024 / (2.0 * 1280000.0));
    // The HP default bandwidth of a new detection.
    EXPECT_DOUBLE_EQ(oneEvent({"detect:"}).detection->bandwidth, 5120000.0);
}

TEST_F(ScriptReaderTest, DigitizerRuleOfTheDetectionBandwidth) {
    SpectrumRecord current;
    current.bandwidth = 1000000.0;
    // The "dbandwidth:" rule compares the script's bandwidth with that of the current spectrum,
    // which is a local here and has to outlive both reads.
    context.current = &current;
    // Both flags start at 1 so that the check can tell which of them the rule clears. The values
    // differ by 0.0001 Hz, inside the tolerance, and that clears Hp.
    flags.digitizerHp = 1, flags.digitizerTek = 1;
    oneEvent({"detect:", "dbandwidth:1000000.0001"}); // equal within 0.0002 Hz, version 3.0
    EXPECT_EQ(flags.digitizerHp, 0);
    EXPECT_EQ(flags.digitizerTek, 1);
    // The first read left Hp at 0 in the fixture's flags, so both are raised again. 200000 Hz is
    // far from the current 1000000 Hz, and this time Tek is cleared.
    flags.digitizerHp = 1, flags.digitizerTek = 1;
    oneEvent({"detect:", "dbandwidth:200000"});
    EXPECT_EQ(flags.digitizerHp, 1);
    EXPECT_EQ(flags.digitizerTek, 0);
}

TEST_F(ScriptReaderTest, FilterAndMsmsDataCountAreReadWhole) {
    // The filter keeps the whole number (500 000 does not fit 16 bits).
    EXPECT_DOUBLE_EQ(oneEvent({"detect:", "dfilter:500000"}).detection->filterFrequency, 500000.0);
    EXPECT_DOUBLE_EQ(oneEvent({"detect:"}).detection->filterFrequency, 500000.0);
    // "msms_datacount:" is the excitation's key: the detection's count and time and
    // acquiredPoints stay as they were.
    const ScriptEvent& e = oneEvent({"detect:", "datacount:8192", "excite:", "msms_datacount:4096"});
    // The key "msms_datacount:" contains the text "datacount:", so a reader that looked for the
    // shorter key anywhere in the line would also change the detection checked below.
    EXPECT_EQ(e.excitation->msms.dataCount, 4096);
    EXPECT_EQ(e.detection->pointCount, 8192);
    EXPECT_EQ(acquiredPoints, 8192);
    EXPECT_DOUBLE_EQ(e.time, 0.0005); // the excitation's time, set after the detection's
    const ScriptEvent& d = oneEvent({"excite:", "detect:", "datacount:8192", "msms_datacount:4096"});
    // With the detection last, its time stands: 8192 / 1000000 = 0.008192 s. Had the last line
    // been taken as the detection's count, it would be 0.004096 s.
    EXPECT_DOUBLE_EQ(d.time, 8192 / (2.0 * 500000.0));
}

TEST_F(ScriptReaderTest, LabelTimeAndVoltageMarksCarryOver) {
    flags.digitizerNi = 1;
    ASSERT_EQ(read(joined(twoLoopHeader())), 0);
    const auto& t = script->loops[1].tables[0].events; // pulse, excite
    const auto& d = script->loops[1].tables[1].events; // delay, detect
    EXPECT_EQ(t[0].label, "Pulse");
    // First event of every table: all 14 set marks; later ones only what they state.
    for (const ScriptEvent* first :
         std::initializer_list<const ScriptEvent*>{&script->loops[0].tables[0].events[0], &t[0], &d[0]})
        for (auto mark : first->voltageSet)
            EXPECT_EQ(mark, 1);
    // The marks of a first event are all set, but the value still comes from the event's own line:
    // "volt:2" fills element 1.
    EXPECT_FLOAT_EQ(t[0].voltages[1], -1.5f);
    // "excite" is the second event of its table and states no voltage, so none of its marks is
    // set.
    for (auto mark : t[1].voltageSet)
        EXPECT_EQ(mark, 0);
    EXPECT_EQ(script->loops[0].tables[0].events[0].triggers[1], 1);
    EXPECT_EQ(t[0].triggers[1], 0); // triggers start at 0 in every event

    // No "label:" keeps the previous event's label, no timing key its time, across tables.
    std::vector<std::string> carry = {"ORVEX Data File v3",
                                      "Begin Experiment Sequence",
                                      "expcount: 1",
                                      "experiment:x",
                                      "L:1",
                                      "endexperiment:",
                                      "loop:",
                                      "A:1",
                                      "B:1",
                                      "endloop:",
                                      "table:",
                                      "one",
                                      "endtable:",
                                      "table:",
                                      "two",
                                      "endtable:",
                                      "label:First",
                                      "time:0.25",
                                      "endevent:",
                                      "trig:1,1",
                                      "endevent:"};
    // The second event has only a trigger line and sits in another table, so its label and its
    // 0.25 s can come only from the event before it.
    ASSERT_EQ(read(joined(carry), 3.0), 0);
    const ScriptEvent& second = script->loops[0].tables[1].events[0];
    EXPECT_EQ(second.label, "First");
    EXPECT_DOUBLE_EQ(second.time, 0.25);
    EXPECT_EQ(second.name, "two");
}

TEST_F(ScriptReaderTest, ScriptFilesAndTheOldCountLine) {
    // The body starts at "experiment:", after the count line, so that each of the two headers
    // below can supply the count in its own form.
    const std::vector<std::string> body = {
        "experiment:seq", "L:2", "endexperiment:", "loop:",  "T:1",      "endloop:",
        "table:",         "e",   "endtable:",      "time:1", "endevent:"};
    std::vector<std::string> sequence = {"ORVEX Experiment Sequence", "expcount: 4"};
    sequence.insert(sequence.end(), body.begin(), body.end());
    // A script file goes straight to the full read, even when probed; the version stays.
    ASSERT_EQ(read(joined(sequence), 2.5, 1), 0);
    // The first line of a script file carries no version, so the 2.5 handed in comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(lastVersion, 2.5);
    EXPECT_EQ(script->experimentCount, 4);
    // The older count line: "Trap DAC =", one more line, then lines up to "expcount:".
    std::vector<std::string> old = {
        "ORVEX Data File v2", "Global Parameters", "Trap DAC = 3", "Process Count = 1", "junk",
        "expcount: 6"};
    old.insert(old.end(), body.begin(), body.end());
    ASSERT_EQ(read(joined(old), 2.0), 0);
    EXPECT_EQ(script->experimentCount, 6);
    // In this header form the trap value follows an equals sign and is again counted from 1, so 3
    // gives index 2. The "junk" line shows that what stands before "expcount:" is passed over.
    EXPECT_EQ(script->trapIndex, 2);
    EXPECT_EQ(flags.trapIndexSet, 1);
}

TEST_F(ScriptReaderTest, FailuresShowTheirMessages) {
    const std::vector<std::string> good = twoLoopHeader();
    // Removes only the first match, so without("loop:") leaves the second loop block in place. The
    // line must exist in the header, because erasing at the end of a vector is undefined.
    auto without = [&](const std::string& line) {
        std::vector<std::string> lines = good;
        lines.erase(std::find(lines.begin(), lines.end(), line));
        return joined(lines);
    };
    // Drops the named line and what follows it, so the line given is the first one the reader will
    // miss.
    auto cutAt = [&](const std::string& line) {
        std::vector<std::string> lines = good;
        lines.erase(std::find(lines.begin(), lines.end(), line), lines.end());
        return joined(lines);
    };
    struct Case {
        std::string name;
        std::string text;
        std::vector<std::pair<std::string, std::string>> messages;
        int result;
    };
    // Messages are listed in the order in which they must appear. A break in the hierarchy or the
    // events gives -1, whereas a break in the label section gives 0 with a message, since the
    // events have been read by then.
    const std::vector<Case> cases = {
        {"no marker",
         "Some Other File v4\nBegin Experiment Sequence\n",
         {{"File Input Error", kNotValidExperiment}},
         -1},
        {"empty file", "", {{"File Input Error", kNotValidExperiment}}, -1},
        {"no begin line",
         without("Begin Experiment Sequence"),
         {{"File Input Error", kNotValidExperiment}},
         -1},
        {"no count line", without("expcount: 3"), {{"File Input Error", "Invalid TRAP DAC"}}, -1},
        {"no experiment line",
         without("experiment:demo"),
         {{"File Input Error", "Invalid Experiment Loops"},
          {"Experiment Input Error", "Error reading sequence"}},
         -1},
        {"no loop line", without("loop:"), {{"Experiment Input Error", "Error reading loops"}}, -1},
        {"no table line", without("table:"), {{"Experiment Input Error", "Error reading tables"}}, -1},
        {"end inside the events",
         cutAt("label:Detect"),
         {{"Experiment Input Error", "Found end of file"},
          {"Experiment Input Error", "Error reading events"}},
         -1},
        {"no voltage labels", cutAt("[Voltage Labels]"), {{"Bad INI", "Read failed: voltage labels."}}, 0},
        {"no trigger labels", cutAt("[Trigger Labels]"), {{"Bad INI", "Read failed: trigger labels."}}, 0},
        {"short trigger labels",
         cutAt("Trigger 9: \"Line 9\""),
         {{"Bad INI", "Read failed: trigger labels."}},
         0},
        {"truncated sequence",
         cutAt("endexperiment:"),
         {{"Experiment Input Error", "Error reading sequence"}},
         -1},
        {"truncated loop", cutAt("QuenchTable:1"), {{"Experiment Input Error", "Error reading loops"}}, -1},
        {"truncated table", cutAt("excite"), {{"Experiment Input Error", "Error reading tables"}}, -1},
    };
    for (const Case& c : cases) {
        // The sink keeps messages across reads, so leaving this out would add those of the earlier
        // cases to the count below.
        sink.messages.clear();
        EXPECT_EQ(read(c.text), c.result) << c.name;
        // The loop indexes both lists by the expected count, so a different number of messages
        // must end the test first.
        ASSERT_EQ(sink.messages.size(), c.messages.size()) << c.name;
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(sink.messages[i].title, c.messages[i].first) << c.name;
            EXPECT_EQ(sink.messages[i].text, c.messages[i].second) << c.name;
        }
    }
    sink.messages.clear();
    EXPECT_EQ(read("Some Other File v4\n", 4.0, 1), -1);
    // A probe that does not know the first line overwrites the version with -1 as well as
    // returning -1.
    EXPECT_DOUBLE_EQ(lastVersion, -1.0);
}

TEST_F(ScriptReaderTest, MissingFileIsOfferedForBrowsing) {
    double version = 4.0;
    int asked = 0;
    // An empty path stands for a cancelled choice: the read then ends with -1 after asking once,
    // and the last check of this test shows that it adds no message.
    context.browse = [&] {
        ++asked;
        return std::string();
    };
    EXPECT_EQ(load(folder.path() + "/gone.dat", version, 0), -1);
    EXPECT_EQ(asked, 1);
    const std::string other = write(joined(twoLoopHeader()), "other.dat");
    // With a path returned, the read goes on with that file instead of the missing one and
    // succeeds.
    context.browse = [&] { return other; };
    EXPECT_EQ(load(folder.path() + "/gone.dat", version, 0), 0);
    EXPECT_EQ(script->loops.size(), 2u);
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(ScriptReaderTest, AbsurdInputEndsInAMessage) {
    std::vector<std::string> lines = twoLoopHeader();
    // Huge counts are kept as numbers; nothing is allocated by them.
    std::replace(lines.begin(), lines.end(), std::string("Acquire:5"), std::string("Acquire:99999999999999"));
    std::replace(lines.begin(), lines.end(), std::string("QuenchTable:1"),
                 std::string("QuenchTable:-2147483648"));
    // A 10 000-character line (label) and an absurd HP code and trigger index.
    const std::string longLabel = "label:" + std::string(10000, 'x');
    std::replace(lines.begin(), lines.end(), std::string("label:Pulse"), longLabel);
    std::replace(lines.begin(), lines.end(), std::string("trig:2,1"), std::string("trig:99999999999,7"));
    lines.insert(std::find(lines.begin(), lines.end(), std::string("datacount:262144")),
                 "dhpbandwidth:32767");
    ASSERT_EQ(read(joined(lines)), 0);
    // A count beyond 32 bits is held at the largest value, 2147483647, rather than wrapping round;
    // the smallest one, -2147483648, still fits and is kept as it is.
    EXPECT_EQ(script->loops[1].count, 2147483647);
    EXPECT_EQ(script->loops[0].tables[0].count, -2147483648);
    // Of the 10000 characters, the first limit applies to the stored text: 259 are kept, and the
    // lines after the long one are still read in step.
    EXPECT_EQ(script->loops[1].tables[0].events[0].label.size(), kScriptTextLength);
    // Long lines anywhere, and every prefix of the file, end in a result, never a crash.
    std::string text = joined(lines);
    // Cuts at 0, 97, 194 and so on, so the text ends in the middle of lines as well as between
    // them, in the header, the events and the labels.
    for (std::size_t cut = 0; cut < text.size(); cut += 97) {
        sink.messages.clear();
        const int result = read(text.substr(0, cut));
        // A cut may also give 0, once the events are complete, so a message is required only when
        // the read fails.
        if (result != 0) {
            EXPECT_FALSE(sink.messages.empty()) << cut;
        }
    }
    // The long line has no colon and no digits. It is tried first in place of the count line, then
    // as the count's own value and as the line after it.
    std::string noise(10000, 'k');
    EXPECT_EQ(read("Trevalon Data File v4\nBegin Experiment Sequence\n" + noise + "\n"), -1);
    EXPECT_EQ(
        read("Trevalon Data File v4\nBegin Experiment Sequence\nexpcount:" + noise + "\n" + noise + "\n"),
        -1);
}

TEST_F(ScriptReaderTest, ContainersAreReadFromAUniqueUnpackedCopy) {
    // A folder apart from the one holding the files, so that finding it empty proves the unpacked
    // copy was removed.
    os::testing::ScratchFolder temp("qv-script-temp");
    context.reader.tempFolder = temp.path();
    const std::string plain = write(joined(twoLoopHeader()), "run7.dat");
    ASSERT_EQ(zip1(plain, folder.path()), 0);
    const std::string packed = containerPathFor(plain, folder.path());
    // With the plain file gone, a successful read can only have come from the container.
    std::filesystem::remove(plain);
    double version = 4.0;
    context.reader.zipEnabled = 1;
    ASSERT_EQ(load(packed, version, 0), 0);
    EXPECT_EQ(script->loops.size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path())); // the copy went with the read
    // The record keeps the path that was asked for, not that of the temporary copy, which no
    // longer exists at this point.
    EXPECT_EQ(script->path, packed);
    // A container that cannot be unpacked.
    const std::string broken = write("not a container", "bad.Z");
    EXPECT_EQ(load(broken, version, 0), -1);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].title, "Error");
    EXPECT_EQ(sink.messages[0].text, "Cannot unzip file!");
    // A failed unpacking must leave nothing behind either.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    // With containers disabled the container itself fails the first-line check.
    context.reader.zipEnabled = 0;
    // The message of the broken container is still in the sink, and at(0) below would find that
    // one instead.
    sink.messages.clear();
    EXPECT_EQ(load(packed, version, 0), -1);
    EXPECT_EQ(sink.messages.at(0).text, kNotValidExperiment);
}

} // namespace
