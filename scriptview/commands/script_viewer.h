#pragma once
// The experiment-script viewer: the panels ACQ (with its menu bar ACQMENU) and INSTRUMENT of
// "ftmsacq.uir", filled read-only from gScript (program/scriptview_state.h). Nothing
// is ever sent to an instrument or saved.
#include "spectrum/spectrum_record.h"

// Opens the viewer on the script of the record's data file: probes the file, hides the
// spectrum windows other than the current one, loads the panels (closing a viewer that is
// open first), reads the script and shows major loop 0, its table 0 and event 0 with the
// frequencies as m/z. A failed read leaves ACQ open and empty.
void ViewScript(const SpectrumRecord& record);

// Discards the viewer's panels and shows every spectrum window and the main window again.
void closeScriptViewer();

// Shows event index of the current table on ACQ and on the pages of INSTRUMENT.
void showScriptEvent(int index);

// Puts the units (1 m/z, 0 frequency) in place as the "Display Units" items do, without
// showing the event again: the excitation page's band labels, the check marks, gDisplayUnits
// and, on the DETECTION page, the bandwidth labels and the HP bandwidth list.
void applyDisplayUnits(int units);

// Callbacks of the resource (bound by name in registerScriptviewCommands).
int ACQCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int ViewPanelCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
void AcquireCallback(int menuBar, int menuItem, void* callbackData, int panel);
void Display_Units(int menuBar, int menuItem, void* callbackData, int panel);
int LoopRingCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int TableRingCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int EventListCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int DetectButtonCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int ExciteButtonCallback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
int TriggerButtonCallback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int VoltageButtonCallback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
int DataButtonCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The comment panel COMPANEL (gCommentPanel): main-menu item 99 shows it, its button and
// close box hide it.
void CommentMenuCallback(int menuBar, int menuItem, void* callbackData, int panel);
int CommentCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int ComPanelCallback(int panel, int event, void* callbackData, int eventData1, int eventData2);
