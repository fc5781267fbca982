#pragma once
// Mirrored ("butterfly") windows: two data files in one window, the second drawn negated
// below the axis at the same x positions (the spectrum window draws a slot's mirror record
// so while its butterfly mark is set). File > Open > "Butterfly QFD" reaches it; the peak-list
// pair and the multi-colour view of one frequency file have no menu item (start-up removes
// them). User-interface thread only.
#include <string>

// Menu callback of File > Open > "Butterfly QFD" (item 18) and "Butterfly Peaks" (19).
void ButterFly_callback(int menuBar, int menuItem, void* callbackData, int panel);
// Menu callback of File > Open > "SplitRephaseColor" (item 20).
void FancyColorRephaseData(int menuBar, int menuItem, void* callbackData, int panel);

// Asks twice for a QFD file ("Select QFD File"; the second dialog also after a cancelled
// first) and opens the two in one mirrored window in a new slot. -1 when a dialog was
// cancelled; 0 otherwise (also when nothing opened because a name was no existing file, no
// slot was free or a read failed).
int OpenTrevalonQFDButterfly();

// Reads first into the slot's spectrum and second into its mirror with the data-file
// dispatcher, opens the slot's window and puts it on the m/z (frequency-file data) or
// frequency axis. 0, or -1 after a failed read (the reader told the user; no window, the
// slot's butterfly mark back at 0).
int OpenTwoTrevalonQFDFilesForButterFlyPlot(const std::string& first, const std::string& second, int slot);

// On event 1 (commit): takes a free slot, prepares it and opens the two data files in it as
// OpenTwoTrevalonQFDFilesForButterFlyPlot does. 0, or -1 when no slot was free or a read failed.
int OpenTwoTrevalonDATFilesForButterFlyPlot(const std::string& first, const std::string& second, int panel,
                                            int event);

// As OpenTrevalonQFDButterfly for two peak-list files ("Select PKS File", "*.pks").
int OpenTrevalonPeakListButterfly();

// As OpenTwoTrevalonQFDFilesForButterFlyPlot, except that the Hz-per-point value and the
// path go to working copies of the records, not to the records.
int OpenTwoTrevalonPeakListFilesForButterFlyPlot(const std::string& first, const std::string& second,
                                                 int slot);

// Asks for one QFD file, takes and prepares a free slot's first record and stores the path;
// reads no data and opens no window. -1 when the dialog was cancelled or no slot was free.
int OpenMultiColoredRephaseSpectrum();

// Discards main-menu items 18 and 19 when the main menu bar exists. Start-up calls it before
// the main menu bar is loaded, so it removes nothing there.
void RemoveButterFly();

// Binds ButterFly_callback and FancyColorRephaseData by name.
void registerButterflyCallbacks();
