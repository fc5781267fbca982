#pragma once
// Bruker experiment folders: `acqus` (acquisition parameters as JCAMP-DX text) and `fid`
// (the transient as signed 32-bit integers). readBrukerData reads a folder into a record
// for the Bruker form of the calibration law; storeDataXmass writes a record as a Bruker
// XMASS folder tree. Messages go to the caller's sink.
#include <string>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

inline constexpr const char* kBrukerOpenErrorTitle = "Error Opening Bruker Data File";
inline constexpr const char* kBrukerNoAcqusText = "Parameter File (acqus) not found.";
inline constexpr const char* kBrukerNotValidText = "Not Valid BRUKER Data File Format.";
inline constexpr const char* kBrukerNoFidText = "Data File (fid) not found.";
inline constexpr const char* kBrukerShortFidText = "Data File (fid) holds fewer points than ##$TD= gives.";
inline constexpr const char* kBrukerCalmetTitle = "Data Error";
inline constexpr const char* kBrukerCalmetText =
    "Can not convert calibration!\n Please use 2 point linear calibration.";

// Scale of the samples written into an XMASS `fid` (2^19).
inline constexpr double kXmassSampleScale = 524288.0;

// Reads the experiment folder (no trailing separator) into the record: resets it to the
// acquisition defaults, then sets pointCount, bandwidth, calType 0, calA, calB and samples
// from `acqus` and `fid`. The caller sets fileType 2. 0, or -1 after a message.
int readBrukerData(const std::string& folder, SpectrumRecord& record, ReportSink& sink);

// Reads only the folder's `fid`, little-endian, record.pointCount values, into new
// samples. The second argument is not used. 0, or -1 when `fid` is missing or shorter.
int Get_Bruker2_Data(const std::string& folder, int unused, SpectrumRecord& record);

// Writes the record as an XMASS folder tree named after dataFilePath less its extension:
// <name>/1/acqu, acqus, fid, SPTYPE and <name>/1/pdata/1/proc, procs. 0, or -1 after a
// message (the messages of folders and files that cannot be made).
int storeDataXmass(const std::string& dataFilePath, const SpectrumRecord& record, ReportSink& sink);
