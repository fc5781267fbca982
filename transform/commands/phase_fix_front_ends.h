#pragma once
// The phase-fix front ends: one file opened for phase fixing on the phase-fix panel (PhaseFix)
// or the second phase-fix panel (PhaseFix2), lists of files phased and saved unattended
// (PhaseFix3: standard phasing and a frequency file beside the source, a pause of 60 to 85 s
// after each; PhaseFix4: standard phasing, section fixing with slides, a frequency file in
// "Rephased" and the source moved into "Completed"), and a list read into one window one file
// after another (PhaseFix5). No menu item reaches them.
//
// Each returns 0, -1 when a file cannot be read (the reader tells why) or -2 when no window
// slot is free ("Warning" / "Too many files open, close some files and reload."); a list stops
// at its first failure and leaves the remaining paths untouched. User-interface thread only.
#include "spectrum/spectrum_record.h"

#include <string>
#include <vector>

int PhaseFix(const std::string& path);
int PhaseFix2(const std::string& path);
int PhaseFix3(const std::vector<std::string>& paths, int count);
int PhaseFix4(const std::vector<std::string>& paths, int count);
int PhaseFix5(const std::vector<std::string>& paths, int count);

// Releases the record's arrays (the current slot's record when record is null) and sets its
// point count to 0, releases the phase curve of the slot being phased, deletes the plots of the
// current window's graph, and clears the record's phased flag and the phasing flag. Returns 0.
int ResetBatchPanel(SpectrumRecord* record);

// The random draw of PhaseFix3's pauses: count values between 0 and 25 from the generator
// seeded with 0, the same on every call.
std::vector<double> phaseFixPauseDraws(int count);
