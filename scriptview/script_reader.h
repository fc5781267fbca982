#pragma once
// The reader of experiment scripts: the text at the head of a data file ("ORVEX Data File",
// "Trevalon Data File") or a script file ("ORVEX Experiment Sequence"), read into gScript
// (scriptview_state.h). Nothing is ever written back.
//
// A probe reads only the version, the digitizer kind and the bit count of a data file; a
// full read builds the whole hierarchy and, above version 3.0, the labels of the voltages and
// triggers. Lines are read with Get_Next_Line (empty lines skipped); keys are case-sensitive.
// Messages go to the caller's sink; the full read's effects on the viewer's panels are left
// to the caller, which finds them in the script record.
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

#include <functional>
#include <string>

// What a read needs from its caller besides the path.
struct ScriptReadContext {
    ReportSink& sink;
    // The bandwidth of the current spectrum record, for the digitizer rule of "dbandwidth:";
    // none without a current record.
    const SpectrumRecord* current = nullptr;
    // Asked when the file cannot be opened: the path of another file to read, or empty when
    // the user declines. Without it the read fails.
    std::function<std::string()> browse;
};

// Titles and texts of the reader's messages.
inline constexpr const char* kScriptFileErrorTitle = "File Input Error";
inline constexpr const char* kScriptReadErrorTitle = "Experiment Input Error";
inline constexpr const char* kNotValidExperiment = "Not Valid Experiment File";
inline constexpr const char* kBadIniTitle = "Bad INI";

// Reads the script of the file at path. A ".z"/".Z" container is unpacked first (while
// gZipEnabled is set) into a uniquely named temporary file, removed afterwards; a container
// that cannot be unpacked gives "Error" / "Cannot unzip file!". Then as Open_Experiment.
int LoadOrvexScript(const std::string& path, double& version, int probe, ScriptReadContext& context);

// Probe (probe != 0) or full read of the file at path. The probe sets version from the first
// line and the digitizer and bit-count flags; a script file goes to the full read even when
// probed (its version left as it was). The full read replaces gScript and sets
// gAcquiredPoints from the detection read last. 0 on success, -1 after a message; a first
// line without a marker also sets version to -1.0.
int Open_Experiment(const std::string& path, double& version, int probe, ScriptReadContext& context);

// The version of a first line: the number after the first lowercase "v" that follows the
// marker; 0 without one.
double scriptVersionOf(const std::string& firstLine);
