#pragma once
// The reader of experiment scripts: the text at the head of a data file ("ORVEX Data File",
// "Trevalon Data File") or a script file ("ORVEX Experiment Sequence"), read into a script
// record that the read returns (the viewer's commands keep it in gScript). Nothing is
// ever written back.
//
// A probe reads only the version, the digitizer kind and the bit count of a data file; a
// full read builds the whole hierarchy and, above version 3.0, the labels of the voltages and
// triggers. Lines are read with Get_Next_Line (empty lines skipped); keys are case-sensitive.
// Messages go to the caller's sink; the full read's effects on the viewer's panels are left
// to the caller, which finds them in the script record.
#include "scriptview/script_records.h"
#include "scriptview/scriptview_options.h"
#include "spectrum/report_sink.h"
#include "spectrum/spectrum_options.h"
#include "spectrum/spectrum_record.h"

#include <functional>
#include <memory>
#include <optional>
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
    // ".Z" handling and the temporary folder of the unpacked copy.
    ReaderSettings reader{};
    // The flags the read starts from.
    ScriptReaderFlags flags{};
};

// What a read found.
struct ScriptReadResult {
    // 0 on success, -1 after a message (or when the file could not be opened).
    int status = -1;
    // The script's version: as given, set by a probe from the first line, -1.0 after a
    // first line without a marker.
    double version = 0.0;
    // The flags as the read left them (it starts from the context's).
    ScriptReaderFlags flags;
    // The script with all its records: present once a full read began, also when it failed
    // later on (holding what was read); null after a probe or a read that never began.
    std::unique_ptr<ScriptRecord> script;
    // The data count of the detection event read last, when the full read read one.
    std::optional<int> acquiredPoints;
};

// Titles and texts of the reader's messages.
inline constexpr const char* kScriptFileErrorTitle = "File Input Error";
inline constexpr const char* kScriptReadErrorTitle = "Experiment Input Error";
inline constexpr const char* kNotValidExperiment = "Not Valid Experiment File";
inline constexpr const char* kBadIniTitle = "Bad INI";

// Reads the script of the file at path. A ".z"/".Z" container is unpacked first (while
// the context's reader settings enable it) into a uniquely named temporary file, removed
// afterwards; a container that cannot be unpacked gives "Error" / "Cannot unzip file!".
// Then as readExperiment (the script's path is the container's). LoadOrvexScript
// (scriptview/commands) runs it with the program's state.
ScriptReadResult readScript(const std::string& path, double version, int probe,
                            const ScriptReadContext& context);

// Probe (probe != 0) or full read of the file at path, starting from the version given.
// The probe sets the version from the first line and the digitizer and bit-count flags; a
// script file goes to the full read even when probed (its version left as it was). The
// full read returns the script and the data count of the detection read last. A first line
// without a marker sets the version to -1.0. Open_Experiment (scriptview/commands) runs it
// with the program's state.
ScriptReadResult readExperiment(const std::string& path, double version, int probe,
                                const ScriptReadContext& context);

// The version of a first line: the number after the first lowercase "v" that follows the
// marker; 0 without one.
double scriptVersionOf(const std::string& firstLine);
