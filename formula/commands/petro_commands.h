#pragma once
// The petroleomics commands of "Petro Panels": "__Process Petro" fills the processed, class,
// DBE and carbon-number tables from the Kendrick records of the current spectrum; the three
// plot buttons show the assignment errors against m/z, against S/N and as a histogram, each
// in a "New Plot Panel" window whose save buttons write the error pairs as CSV.
//
// The tables come from the engine (formula/petro_tables.h); this file writes them into the
// panel column by column and adds the decoration: bold series shares, taller rows where the
// series changes, grey rows between classes.
//
// All calls: user-interface thread.
#include <span>

#include "formula/petro_tables.h"
#include "spectrum/spectrum_record.h"

// "__Process Petro" (commit): processPetro with its panel and itself. Returns 0.
int ProcessPetro_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);
// What the button does (and the calculator's assignment commands when "Processed Tabs" asks
// for it): with a current spectrum, dims the button of panel, builds and writes the four
// tables, shows their pages and makes the petroleomics panel the active one.
void processPetro(int panel, int button);
// The tables of one Process Petro run on a record.
void ProcessPetrolData2(const SpectrumRecord& record);
// Writes the 29 columns of the processed rows into the first rows of PROCESSED_TABLE of page,
// each column in one piece (the rows must exist).
void FillinProcessed2(int page, std::span<const PetroRow> rows);

// From row 2 on, every row whose column a or column b differs from the row above gets the
// 45-pixel height.
void InsertDividersProcessedData(int page, int table, int columnA, int columnB);
// A light grey 25-pixel text row in front of every row (from row 2, of those the table held
// when the pass began) whose text in the column is not empty.
void InsertDividersClassData(int page, int table, int column);

// "__Save..." and "__Make Eye Chart": nothing to do; they stay dimmed.
int SavePetroCallback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int CallEyePanel_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                          int eventData2);

// The plot buttons (commit): a new plot window each; the histogram replaces its previous window.
int MassError_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int SNError_Callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int NumberDensity_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
// The save buttons of a plot window (commit): ask for a CSV file and write the current
// record's error pairs into it; a file that cannot be written is reported and left as it was.
int SaveMassError_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                           int eventData2);
int SaveSNError_Callback(int panel, int control, int event, void* callbackData, int eventData1,
                         int eventData2);
// The plot window's close box discards that window.
int Petro_Panel_Callback(int panel, int event, void* callbackData, int eventData1, int eventData2);

void registerPetroCallbacks();
