#pragma once
// Peak-list files (".pks") read back as data: one list as a stick spectrum with its peaks,
// and the per-scan lists of an LC run as a chromatogram (total-ion or selected-ion).
//
// Both forms the program writes are read: the peak-list panel's ("Trevalon Analysis
// Peaklist V2.0 - There were ...") and the batch's ("There were ..."). Line 1 gives the
// announced peak count and the search range; line 4 the detection time; line 5 holds the
// centre-of-mass ("window") line when the peak block follows at line 9, else the rows
// begin earlier. Rows end at the announced count, at the end of the file or at a line
// whose first byte is 0xFF. Lines end in LF or CR LF. Only a regular file of at most
// os::kDataListLimit (256 MiB) whose lines are at most 64 KiB long is read: anything else is
// refused before it is read through, and a file in which a longer line is met is refused
// whole. Nothing is allocated from an announced count: arrays are sized by the rows actually
// read.
#include <cstddef>
#include <string>
#include <vector>

#include "spectrum/report_sink.h"
#include "spectrum/spectrum_record.h"

// The title and the program's own text of a peak list that cannot be opened.
inline constexpr const char* kPeakListMissingTitle = "Error";
inline constexpr const char* kPeakListMissingText = "Can not find the file!";

// The text of a file that holds no peak list (no count line and no row): "No peaks in <path>".
std::string noPeaksText(const std::string& path);

// The peak list of a zipped scan: a file name ending in ".Z" (either case) gets "_Z.pks"
// in place of that ending ("run12.Z" -> "run12_Z.pks"); any other name is returned as it is.
// Only the end of the name counts, never a ".Z" elsewhere in the path.
std::string peakListNameOfScan(const std::string& path);

// The reverse: a name ending in "_Z.pks" (either case) gets ".Z" in place of that ending;
// any other name is returned as it is.
std::string scanNameOfPeakList(const std::string& path);

// Reads the peak-list file into the record as a stick spectrum. path is first turned into
// the peak list of a zipped scan (peakListNameOfScan) and then names the file read. The
// record gets the acquisition defaults (Set_Default_Parameters), domain 3 (x/y list),
// 5n + 2 points in xData and samples for n rows read (n at most the announced count; no
// rows give the two points of the range's ends), and n PeakRecords in peaks: position and
// mz = m/z, abundance and relAbundance = the height column (the relative abundance the list
// was written with), resolvingPower, frequency, sn = the S/N column where the column header
// (line 7, after the window line) ends with "S/N" or "SN", else 0, fwhm = m/z / resolving
// power (0 for a resolving power of 0), theoreticalMz -1, calibrantNumber -1. A row is the
// blank-separated numbers m/z, height, abundance, resolving power, frequency and S/N (a
// missing or unreadable number is 0; further columns are ignored); lines shorter than 6
// characters between rows are skipped. A line 1 without a
// count or range gives count 0 and the range's ends 0; no line 1 gives the range 100 to
// 1000. Returns 0, or -1 (record untouched) when the file cannot be opened or read under the
// caps.
int Get_Orvex_Peak_List(std::string& path, SpectrumRecord& record);
// The same, telling sink (title kPeakListMissingTitle) why a file gave no list: a file that is
// not there kPeakListMissingText; one that is no regular file, is too large, has a line over
// the cap or cannot be read "Could not read the file <path>: <cause>" (os::fileRefusalText).
// A file read without a count line or a row (read as the empty list above) is told with
// noPeaksText.
int Get_Orvex_Peak_List(std::string& path, SpectrumRecord& record, ReportSink& sink);

// What one scan file of a chromatogram gives.
struct ScanSum {
    bool opened = false;     // false: the file could not be opened (sum 0, no time)
    bool hasTime = false;    // line 4 held the detection time
    double time = 0.0;       // detection time, s
    double sum = 0.0;        // summed abundance (float accumulation, see sumScanPeakList)
    bool windowLine = false; // line 5 was the window line
    std::string refusal;     // when not opened: "Could not read the file <path>: <cause>"
};

// Reads one scan's peak list by character positions: the announced row count at
// character 11 of line 1, the detection time after "Data Detected at (seconds): " at the
// start of line 4, and line 5 tested (letter case ignored) for " Center of Mass for the
// Assigned Window is": with it the rows begin at line 9 and the abundance is read at
// character 33, else they begin at line 6 and it is read at character 15; m/z at
// character 0. A line too short for a position reads 0 there. With selected set only rows
// with low <= m/z <= high add their abundance (low and high in either order); each
// addition is made in double on the float sum and stored back as a float.
ScanSum sumScanPeakList(const std::string& file, bool selected, double low, double high);

// Builds a chromatogram record from the peak lists of the scans of an LC run, in the order
// given: domain 4, one point per file, xData = detection time (the file's index when it
// has none), samples = the total of the file's rows (an unreadable file gives 0 at its
// index), lcmsFiles = each name as its zipped scan (scanNameOfPeakList). The record gets
// the acquisition defaults first. A scan that is no regular file, is too large or has a line
// over the cap counts as unreadable. Returns 0.
int Get_Orvex_Lcms_Data(int fileCount, const std::vector<std::string>& files, SpectrumRecord& record);
// The same, telling sink in one message (title kPeakListMissingTitle, unreadScansText) which
// scans could not be read and why.
int Get_Orvex_Lcms_Data(int fileCount, const std::vector<std::string>& files, SpectrumRecord& record,
                        ReportSink& sink);

// The reasons of the scans that could not be read, one a line; after kUnreadScansShown of them
// "... and N more files that could not be read".
inline constexpr std::size_t kUnreadScansShown = 10;
std::string unreadScansText(const std::vector<std::string>& refused);

// Recomputes a chromatogram record in place as the selected-ion chromatogram of the closed
// m/z window between x1 and x2 (either order), or as the total-ion chromatogram: for every
// scan the peak list of its lcmsFiles entry is read again (sumScanPeakList), xData and
// samples rewritten, and every entry ends in its ".Z" form. Scans beyond the record's
// arrays are left alone. Returns 0, or -1 when the record is no chromatogram.
int chromatogramSic(SpectrumRecord& record, double x1, double x2);
int chromatogramTic(SpectrumRecord& record);
