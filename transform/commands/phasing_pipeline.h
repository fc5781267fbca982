#pragma once
// The absorption-mode pipeline of a phasing set: what Spectrum > Process runs while a set is
// open (gPhasingMode), with the options of "Phasing the Data" (read on gPhaseOptionsPanel
// whatever panel a caller names), and the background transient that "Subtract Background File"
// loads. The numeric stages are transform/absorption_pipeline.h. Everything runs on the
// user-interface thread.

// Control callback of "Phasing the Data" (PHASE_GO from the Process command, the hidden
// PHASE_GO2, PHASE_BASEFILE), on commit only. GO and GO2 run the pipeline on the window being
// phased (gPhaseSlot) and, while "Display Dispersion Data" is on, its companion
// (gPhaseCompanionSlot); the extra-point flag starts at 1 for GO and 0 for GO2. BASEFILE
// loads the background transient when checked and closes its window when unchecked.
// Returns kPipelineDone (0) after a run and after every early end, kPipelineBatchStop (1)
// when "B" stops after the absorption transform, kPipelineSkipTooLarge (-4) and
// kPipelineInsufficient (-15) (transform/absorption_pipeline.h). The phase parameters are
// settled before either transient is touched, so a refusal leaves both windows as they were.
int PhasingCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// What GO and GO2 do (button names which; Spectrum > Process runs it as GO): the pipeline
// on the phasing set with the options of "Phasing the Data". Returns as PhasingCallback.
int runPhasingPipeline(int button);

// Asks for a background file ("Open ORVEX Background File") and opens it into a new window,
// which becomes gBackgroundSlot. Returns 1 when loaded or when the dialog was cancelled, -1
// when the reader failed (the slot stays free), -2 when no window slot was free.
int OpenSubtractFile();
