#pragma once
// The two archiving commands of the File menu that pack many data files at once behind
// the progress panel ZIP, and the Stop button of that panel (its flag, gZipStopFlag, is in
// program/spectrum_state.h).

// File > "Zip Files" > "Zip Up Trevalon Files...": packs the chosen data files.
void ZipUpCallback(int menuBar, int menuItem, void* callbackData, int panel);
// File > "Zip Files" > "ZIp Up All *.dat in DIrectory": packs every ".dat" file below a folder.
void ZipUpDirCallback(int menuBar, int menuItem, void* callbackData, int panel);
// Stop button of the progress panel: sets the stop flag on commit. Returns 0.
int StopZip(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Registers the callbacks above under their names.
void registerZipCallbacks();
