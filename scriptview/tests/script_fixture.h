// Experiment scripts for the tests of the script reader and viewer: a data file of two major
// loops written as text, and a way to build variants of it line by line.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace script_fixture {

// Lines of a version 4 data file's header holding a script of two major loops:
//   "Quench" (table "QuenchTable": event "quench")
//   "Acquire" (tables "ExciteTable": events "pulse", "excite"; "DetectTable": "delay", "detect")
// followed by the label section, the digitizer and bit-count keys and the "Data:" line.
inline std::vector<std::string> twoLoopHeader(const std::string& digitizer = "NI_DIGITIZER") {
    std::vector<std::string> lines = {
        "Trevalon Data File v4.00", "Begin Experiment Sequence", "expcount: 3", "experiment:demo", "Quench:2",
        "Acquire:5", "endexperiment:", "loop:", "QuenchTable:1", "endloop:", "loop:", "ExciteTable:1",
        "DetectTable:4", "endloop:", "table:", "quench", "endtable:", "table:", "pulse", "excite",
        "endtable:", "table:", "delay", "detect", "endtable:",
        // quench
        "label:Quench", "time:0.01", "volt:1=5.0", "trig:2,1", "endevent:",
        // pulse
        "label:Pulse", "time:0.002", "volt:2=-1.5", "endevent:",
        // excite
        "label:Excite", "excite:", "emode: chirp", "lowfreq:100000", "highfreq:600000", "sweeprate:1000",
        "endevent:",
        // delay
        "label:Delay", "time:0.1", "endevent:",
        // detect
        "label:Detect", "detect:", "dmode: dheterodyne", "dreferencefreq:150000", "datacount:262144",
        "endevent:",
        // labels
        "[Voltage Labels]"};
    for (int i = 1; i <= 8; ++i)
        lines.push_back("Voltage " + std::to_string(i) + ": \"Plate " + std::to_string(i) + "\"");
    lines.push_back("Trap DAC: 2");
    lines.push_back("[Trigger Labels]");
    for (int i = 1; i <= 16; ++i)
        lines.push_back("Trigger " + std::to_string(i) + ": \"Line " + std::to_string(i) + "\"");
    lines.push_back("Digitizer: " + digitizer);
    lines.push_back("Number of Bits: 96");
    lines.push_back("Data:");
    return lines;
}

// The lines joined with line feeds (or eol).
inline std::string joined(const std::vector<std::string>& lines, const std::string& eol = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + eol;
    return text;
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace script_fixture
