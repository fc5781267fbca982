#pragma once
// The script reads of the viewer's commands: the reader of scriptview/ run with the
// program's state (the reader settings, the digitizer and bit-count flags), and what it
// returns stored back into that state (gScript, gAcquiredPoints, the flags;
// scriptview_state.h).
#include <string>

#include "scriptview/script_reader.h"

// Reads the script of the file at path (readScript): a ".z"/".Z" container is unpacked
// first while the WINZIP setting is on. The context gives the sink, the current record and
// the browse question; its reader settings and flags are taken from the program's state.
// version is read and written. 0 on success, -1 after a message.
int LoadOrvexScript(const std::string& path, double& version, int probe, ScriptReadContext& context);

// Probe (probe != 0) or full read of the file at path (readExperiment), with the program's
// state as LoadOrvexScript. 0 on success, -1 after a message; a first line without a
// marker also sets version to -1.0.
int Open_Experiment(const std::string& path, double& version, int probe, ScriptReadContext& context);
