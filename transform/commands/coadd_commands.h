#pragma once
// File > Add Spectra: co-adding transient files into one new window. The progress panel ADD
// ("Co-Adding Spectra") lists the files added and those that failed; its Stop button ends
// the co-add after the current file, its Close button discards the panel. Everything runs
// on the user-interface thread; pending events are processed after each file, under the
// busy guard, so that only the progress panel's buttons act meanwhile.
#include <string>
#include <vector>

// Text of the Stop button's question (empty title).
inline constexpr const char* kCoAddStopQuestion = "Are you sure you want to stop the process?";
// Title of the file popup.
inline constexpr const char* kCoAddDialogTitle = "Open Multiple ORVEX Files";

// File > Add Spectra > "Trevalon Files...": the scan-weighted mean transient of the chosen
// DAT files, Σ(s_k x_k) / Σ s_k with s_k the scan count (expcount) of file k, in a new
// window with expcount = the number of files added and the comment "Sum of %i Files".
void CoAddOrvex();

// The co-add over a list of files already chosen (the frame of CoAddOrvex after its file
// popup). Returns the slot of the new window, or -1 when none was opened.
int coAddTransientFiles(const std::vector<std::string>& files);

// File > Add Spectra > "Trevalon SED Files..." and "Trevalon FTD Files...": co-adds SED
// files (a main and a companion signal each). The first readable file's phasing set (phase
// window A and companion C1) receives the sums: A the mean of the main signals, C1 the plain
// sum of the companions; each further file's windows are closed after it is added. A set
// of another length or kind goes to the failed list. With no free slot for a further file,
// or after Stop, the files added so far form the result. The SED co-add leaves phasing mode
// on; the FTD co-add shows the manual phasing panel.
void CoAddOrvexSED();
void CoAddOrvexSEDFTD();

// The frame of both after the file popup. Returns A, or -1 when no window was opened.
int coAddSetFiles(const std::vector<std::string>& files, bool frequencyFiles);

// The co-add of Odyssey files: the frame of CoAddOrvex with its own file popup ("Open
// Multiple Files", "*.z"), read by the Odyssey reader, without scan weighting or division
// (the window holds the plain sum, fileType 1). No menu item calls it.
void CoAddSpectra();

// The frame of CoAddOrvex (odyssey false) and of CoAddSpectra (odyssey true) over a list of
// chosen files. Returns the slot of the new window, or -1.
int coAddFiles(const std::vector<std::string>& files, bool odyssey);

// Control callback of ADD_STOP and ADD_CLOSE (commit events): Close discards the panel (a
// running co-add goes on without it); Stop asks kCoAddStopQuestion and sets gCoAddStop to
// the answer (1 yes, 0 no). Returns 0.
int AddProgressCallback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);

// Binds AddProgressCallback by name.
void registerCoAddCallbacks();
