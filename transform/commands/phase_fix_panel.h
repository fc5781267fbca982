#pragma once
// The phase-fix panels ("phasefix.uir": PHASEFIX, PHASEFIX2 and the slide panel PHASEOUT): the
// standard single phasing of the slot being phased (gPhaseSlot), the section phase fixing of
// its band, the section table with the constants graph and its drift line, the before and
// after slides and their picture, and the small callbacks of the panels' controls.
//
// The engines are in transform/phase_fix.h; these functions read the panels, call them with the
// program's settings and show the results. Everything runs on the user-interface thread; the
// section passes process events between sections while the program is busy (ui::BusyGuard),
// so the windows repaint and no command can start meanwhile.
#include "spectrum/spectrum_record.h"
#include "transform/phase_search.h"

// The standard phasing button of the phase-fix panel (control 4): on its commit the standard
// phasing of the slot being phased, its results on the spectrum window and the panel's band
// fields; every commit of any control then shows the run button and the progress indicator
// (0). Every event sets the phasing flag first. A slot being phased that holds no transient
// (one already phased) is left as it is. Returns 0.
int StandardPhaseSingle_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                                 int eventData2);
// The variant that reads the window-layout and Use D boxes 27 and 28, sets the phasing flag only
// when it has phased, writes no second- and first-order terms, leaves the x axis alone and
// traces its values. Nothing calls it.
int StandardPhaseSingle_Callback2(int panel, int control, int event, void* callbackData, int eventData1,
                                  int eventData2);

// The constant search of one section on the job (searchSectionConstant): its result goes into
// gSectionConstants[resultIndex] (when that entry exists) and the job's busy flag of
// gPhaseSearchWorkspace is cleared. Returns the constant, kNoSectionConstant when nothing scored.
double ScorePhasebySegment0(PhaseWorkerRecord* record);

// The section pass on the record: n sections from p0 to p1 with step s and width w, each
// searched with f x T (f the threshold factor of the phase-fix panel, T the threshold the
// standard phasing left in the first worker record), previewed on the phase-fix panel's section
// graph when its preview boxes say so, their constants put in column 3 of tablePanel's section
// table; the trace is then rewritten with them and roll-corrected. Returns 0.
int ThreadedPhaseSections(SpectrumRecord* record, int n, int tablePanel, int p0, int p1, double s, int w);
// The same with a pause of pauseSeconds before each section and once after the last (when
// above 0), the "Run thread ..." trace line only when quiet is 0, and the sections recorded in
// the record (rephaseStarts, rephaseEnds, rephaseDTerms, rephased, rephaseSections).
int ThreadedPhaseSections2(SpectrumRecord* record, int n, int tablePanel, int p0, int p1, double s, int w,
                           int pauseSeconds, int quiet);

// The run button of the phase-fix panel: the section run over the panel's band; -1 when the
// step is below 10 points (or there are no sections, or one section without equal division).
int PhaseFixBatch_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// The run button of the second phase-fix panel.
int PhaseFixBatch_Callback2(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
// The batch run: the section run of PhaseFixBatch_Callback on the phase-fix panel with
// ThreadedPhaseSections2 (pauseSeconds, quiet), the before slide drawn first and, with
// slidePanel >= 0, the after slide and its picture ("<path>.bmp") after. Returns 0.
int runBatchSectionRun(int panel, int pauseSeconds, int quiet, int slidePanel, int graphA, int graphB);
// runBatchSectionRun on commit; other events are ignored (0).
int PhaseFixBatch_Callback_22(int panel, int control, int event, void* callbackData, int eventData1,
                              int eventData2, int pauseSeconds, int quiet, int slidePanel, int graphA,
                              int graphB);

// The before slide: the mirrored spectrum over p0 .. p1-1 on graph A (blue). Returns 0.
int MakePrettySlides(int slidePanel, int graphA, int graphB, const SpectrumRecord& record, int p0, int p1,
                     int count);
// The after slide: the texts, the rewritten spectrum on graph A (red), the step curve
// (magenta, dashed) and the constants (dark green points) on graph B; the slide panel is shown
// and its picture saved as the record's path with ".bmp" appended ("File Error" when it cannot
// be written). Returns 0.
int MakePrettySlides2(int slidePanel, int graphA, int graphB, const SpectrumRecord& record, int n,
                      const double* constants, int p0, int p1, const int* starts, const int* ends, int count,
                      const double* centreFrequencies, double thresholdFactor);

// Small callbacks of the panels (on the commit event; panel callbacks on the close event).
int PhaseFix_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int PhaseOut_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int PhaseFixCancel_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                            int eventData2);
int Divide_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SectionNum_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int MidThird_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int UseD_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SaveAsFreq_callback(int panel, int control, int event, void* callbackData, int eventData1,
                        int eventData2);
int LowFreq_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int HighFreq_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Clears the section table and both graphs of a phase-fix panel and hides its run button and
// progress indicator, as the front ends prepare it.
void preparePhaseFixPanel(int panel);

// A pause of the phase-fix commands: seconds long (gPhaseFixPausesWait), processing events under
// the busy guard; each pause is recorded in gPhaseFixPausesTaken.
void phaseFixPause(double seconds);

// Binds the callbacks above by their names.
void registerPhaseFixCallbacks();
