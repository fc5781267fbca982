#pragma once
// Reading the data of other instruments for the user: the Bruker, Odyssey and Thermo RAW
// readers of spectrum/ with their messages shown as popups (and, for a RAW file of several
// scans, the question which scan to read). The open commands, the dropped-file handler and
// the spectrum windows read through these; batch workers and tests call the readers of
// spectrum/ with a sink of their own.
#include <string>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// Reads the Bruker experiment folder (no trailing separator) into the record; the caller
// sets fileType 2. 0, or -1 after a popup.
int Get_Bruker_Data(const std::string& folder, SpectrumRecord& record);

// Reads the Odyssey file (or its ".Z" container) into the record; the caller sets
// fileType 1. 0, or -1 after a popup.
int Get_Odyssey_Data(const std::string& path, SpectrumRecord& record);

// Reads one scan of a Thermo RAW file into the record; scan 0 asks which one when the file
// holds several. The caller sets fileType 4. 0, or -1 (after a popup unless the question
// was cancelled).
int Get_Xcalibur_Data(const std::string& path, SpectrumRecord& record, int scan);
// The same with the messages told to sink instead of shown (a batch run names the file).
int Get_Xcalibur_Data(const std::string& path, SpectrumRecord& record, int scan, ReportSink& sink);

// Writes the current record (gCurrentRecord) as a Bruker XMASS folder tree named after the
// data file path less its extension; the messages are popups. Nothing is written without a
// current record.
void Store_Data_XMASS(const std::string& dataFilePath);
