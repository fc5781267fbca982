#pragma once
// The sequence panel (VIEWTHRASHSEQ, gSequencePanel): the fragment tables of the loaded peptide
// sequence and the options of the fragment assignment that the mass determination and THRASH
// use.
#include "deconv/fragment_tables.h"

// The assignment options of the sequence panel: tolerance (control 3), fragmentation type
// (control 2) and the unit ring (control 6: its value the factor, index 1 relative). The
// defaults of AssignmentOptions while the panel is not loaded.
AssignmentOptions currentAssignmentOptions();

// Builds the fragment tables of the loaded sequence (gFragmentTables.sequence) with the
// terminal switches of the sequence panel and, for the digest types 3 to 8, the digest list.
// A letter outside the residue table is told and clears gSequenceLoaded; a loaded sequence
// is confirmed with "Fragment List Created".
void createFragmentList(int type, bool acetylNterm, bool freeNterm, bool acidCterm);

// OK (control 4) and Cancel (control 5) of the sequence panel. Returns 0.
int ChooseSeqCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// The terminal switches of the sequence panel: the one clicked is set and the others of its
// group cleared (C-terminus: 10 and 14; N-terminus: 11, 12 and 13). Return 0.
int Cterm_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Nterm_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
