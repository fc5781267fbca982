#pragma once
// The threaded batch re-phasing panel REPHASEQFD ("Batch Rephase as QFD Processing") and its
// twin REPHASENEW, their coordinator, and the prephase pipeline's driver. The callbacks and the
// coordinators run on the user-interface thread; the workers (batch/rephase_batch.h) on the six
// threads of gBatchThreadPool. The coordinators hand files out in list order, each to the
// lowest-numbered free slot, one per pass, and between passes wait up to 1.0 s while running
// pending events; a run ends when every handed-out file is finished. gBatchStop (the batch
// Stop buttons) stops the hand-out before the next file. Files a worker could not finish, and
// files whose outputs an earlier file of the list already writes, are reported once at the end.
#include <string>
#include <vector>

#include "batch/rephase_batch.h"

// Popup texts.
inline constexpr const char* kRephaseNoSelectionTitle = "Files must be preselected for this function.";
inline constexpr const char* kRephaseNoSelectionText =
    " Please use the \"Select Files\" button on the panel.";
inline constexpr const char* kRephaseFailuresTitle = "Batch Rephase";

// ---------------------------------------------------------------- panel callbacks

// FILESELECT of both panels: releases the selection, then asks for files ("*.dat", "*.*",
// "Select Files to Rephase") into gRephaseFileList / gRephaseFileCount. Does nothing while a
// run is in progress.
int BatchRePhaseQFDFileSelect_callback(int panel, int control, int event, void* callbackData, int eventData1,
                                       int eventData2);
// OK ("Process") of REPHASEQFD: without a selection the popup above and -1; otherwise runs
// ProcessFileList4_RP over the selection, releases it and hides the panel.
int BatchRePhaseQFD_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
// OK of REPHASENEW: the same popup and -1 without a selection; otherwise releases it and hides
// its panel; it processes nothing.
int BatchRePhaseNEW_callback(int panel, int control, int event, void* callbackData, int eventData1,
                             int eventData2);
// The prephase pipeline's start (bound to no control): dims its control, reads BASELINE and
// ZEROFILLS of REPHASEQFD, asks for files ("Files", "*.dat"), runs ProcessFileList3 and undims
// the control; 1 (control left dimmed) when the popup is cancelled.
int GoThreadedSkinny_callback(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2);

// ---------------------------------------------------------------- coordinators

// The threaded batch re-phasing over the first n files of list (the int is ignored; selector
// picks SetThreadStaticDataMini when non-zero, else SetThreadStaticData). Returns 0.
int ProcessFileList4_RP(const std::vector<std::string>& list, int n, int ignored, int selector);
// The prephase pipeline: PROGRESS of REPHASEQFD shows the finished files. Returns 0.
int ProcessFileList3(const std::vector<std::string>& list, int count, int baselineOption, int zeroFills);
// The same without the progress control, with baseline removal off and 1 zero fill.
int ProcessFileList3Omega(const std::vector<std::string>& list, int count);

// The fill routines: read REPHASEQFD (PHASESN, SECTIONS, REPHASESN, BASELINE, ZEROFILLS,
// BLINESCALER) and write the options of all 32 records (the harmonic flag as given). Return 0.
int SetThreadStaticDataMini(int count, int harmonic, int ignored);
int SetThreadStaticData(int count, int harmonic, int ignored);
// The prephase pipeline's setup: records 1 to 6 from PHASESN, REPHASESN, BLINESCALER, SECTIONS
// and the arguments. Returns 0.
int SetThreadStaticData3(int baselineOption, int zeroFills);

// Busy flags 0 .. n-1 of gThreadActive to 0; nothing when n <= 0 (at most the 8 flags).
int InitThreadActive(int n);

// The core both coordinators run: the first n files handed to `slots` worker slots
// (handOutRephaseFiles), worker ProcessFile4Threaded (prephase false) or ProcessFile2Threaded
// (prephase true), progress into PROGRESS of REPHASEQFD when showProgress. The workers run on
// pool; null makes gBatchThreadPool with `slots` threads for the run. The records' options must
// be set. Returns the files that failed (already reported when report is true).
std::vector<RephaseFailure> runRephaseFiles(const std::vector<std::string>& list, int n, int slots,
                                            bool prephase, bool showProgress, bool report,
                                            RephaseWorkerPool* pool = nullptr);

// The output host of the coordinators' workers: a pause holds the worker's own thread; the
// picture of a panel is taken on the user-interface thread while the worker waits for it.
class UiThreadOutputHost final : public RephaseOutputHost {
public:
    int savePanelPicture(int panel, const std::string& path, int quality, std::string& cause) override;
};

// Binds the callbacks above by name.
void registerRephaseCallbacks();
