// The ids of the compiled-in resources, as the program's code uses them. Checked when this file
// compiles (it is part of the panels' test program): a changed id stops the build.
#include "panels/PrintSave.h"
#include "panels/ftmsacq.h"
#include "panels/petro.h"
#include "panels/plotting.h"
#include "panels/roroziri.h"

// Main menu: the items the other parts of the program call by number.
static_assert(PARENTMENU == 1);
static_assert(PARENTMENU_FILE == 2 && PARENTMENU_FILE_OPEN == 3 && PARENTMENU_FILE_OPEN_SUBMENU == 4);
static_assert(PARENTMENU_FILE_OPEN_ORVEX_DAT == 7);
static_assert(PARENTMENU_FILE_OPEN_TREVQFD_TREVQFD1 == 10 && PARENTMENU_FILE_OPEN_TREVQFD_TREVWCD == 11);
static_assert(PARENTMENU_FILE_OPEN_BUTTERFLY == 18 && PARENTMENU_FILE_OPEN_BUTTERFLY2 == 19);
static_assert(PARENTMENU_FILE_PHASE == 21 && PARENTMENU_FILE_PHASE_SUBMENU == 22);
static_assert(PARENTMENU_FILE_PHASE_DOUBLE == 23 && PARENTMENU_FILE_PHASE_PHASEFIXBATCH2 == 30);
static_assert(PARENTMENU_FILE_BATCH_ORVEX == 33 && PARENTMENU_FILE_BATCH_TREVALONQFD == 35);
static_assert(PARENTMENU_FILE_BATCH_REPHASE_SAVEASQFD == 39 && PARENTMENU_FILE_BATCH_REPHASE_SAVEASNEW == 40);
static_assert(PARENTMENU_FILE_BATCH_PETRO == 41 && PARENTMENU_FILE_BATCH_ZOV == 42);
static_assert(PARENTMENU_FILE_SAVE_CSV == 54 && PARENTMENU_FILE_SAVE_ORVEX_SUBMENU == 58);
static_assert(PARENTMENU_FILE_SAVE_PREPHASED_PREPHASED2 == 65);
static_assert(PARENTMENU_FILE_LOAD_SEQ == 66 && PARENTMENU_FILE_LOAD_PEAKLIST == 67);
static_assert(PARENTMENU_FILE_CHANGECAL_ORVEX == 70);
static_assert(PARENTMENU_FILE_CLOSE == 72);
static_assert(PARENTMENU_FILE_SEPARATOR == 73 && PARENTMENU_FILE_SEPARATOR_4 == 75 &&
              PARENTMENU_FILE_SEPARATOR_2 == 77 && PARENTMENU_FILE_SEPARATOR_3 == 79);
static_assert(PARENTMENU_FILE_PRINT == 74 && PARENTMENU_FILE_PRINT_HIRES == 76 &&
              PARENTMENU_FILE_PREFERENCE == 78);
static_assert(PARENTMENU_FILE_EXIT == 80);
static_assert(PARENTMENU_PLOT == 81 && PARENTMENU_VIEW == 82);
static_assert(PARENTMENU_VIEW_PAGE == 83 && PARENTMENU_VIEW_PAGE_SUBMENU == 84);
static_assert(PARENTMENU_VIEW_PAGE_1X1 == 85 && PARENTMENU_VIEW_PAGE_X2 == 89 &&
              PARENTMENU_VIEW_PAGE_4x2 == 95);
static_assert(PARENTMENU_VIEW_PAGE_4X3 == 96 && PARENTMENU_VIEW_PAGE_CUSTOM == 97);
static_assert(PARENTMENU_VIEW_SCRIPT == 98 && PARENTMENU_VIEW_PHASE == 100);
static_assert(PARENTMENU_PROCESS == 101 && PARENTMENU_PROCESS_OPTIONS == 102 && PARENTMENU_PROCESS_GO == 104);
static_assert(PARENTMENU_ANALYZE_OPTIONS == 107 && PARENTMENU_ANALYZE_PEAKS == 108);
static_assert(PARENTMENU_ANALYZE_MASS == 111 && PARENTMENU_ANALYZE_RECALIBRATE == 116);
static_assert(PARENTMENU_RUN == 117 && PARENTMENU_RUN_BPHASESEEK == 118 && PARENTMENU_RUN_PETRODAE_2 == 122);
static_assert(PARENTMENU_CALSTDDEV == 123 && PARENTMENU_HELP == 124);
static_assert(PARENTMENU_HELP_ABOUT == 125 && PARENTMENU_HELP_PRINTSAVE == 126);

// Main-program panels with the ids the program loads them by.
static_assert(PAGELAYOUT == 9 && PARENT == 10);
static_assert(PAGELAYOUT_ROWS == 2 && PAGELAYOUT_COLUMNS == 3 && PAGELAYOUT_FOURBYTHREE == 4);
static_assert(PAGELAYOUT_ONEBYONE == 12 && PAGELAYOUT_TWOBYONE == 15);
static_assert(PAGELAYOUT_APPLY == 16 && PAGELAYOUT_CANCEL == 17 && PAGELAYOUT_DECORATION == 18);

// The plotting resource.
static_assert(ATTRIBUTE == 1 && MANUALZOOM == 2 && PLOTPANEL == 3);
static_assert(MANUALZOOM_LEFT_CURSOR == 2 && MANUALZOOM_RIGHT_CURSOR == 3 && MANUALZOOM_OK == 4 &&
              MANUALZOOM_ZOOM == 5 && MANUALZOOM_CANCEL == 6 && MANUALZOOM_CURRENT == 7);
static_assert(PLOTPANEL_MOVE_RIGHT == 2 && PLOTPANEL_MOVE_LEFT == 3 && PLOTPANEL_ZOOM == 7);
static_assert(PLOTPANEL_GRAPH == 12 && PLOTPANEL_PMASS == 15 && PLOTPANEL_NUMBER == 16);
static_assert(PLOTPANEL_CTERM == 18 && PLOTPANEL_DROP == 19 && PLOTPANEL_TEXTMSG_4 == 20 &&
              PLOTPANEL_RP == 21);
static_assert(PLOTPANEL_SCORE == 22 && PLOTPANEL_A == 23 && PLOTPANEL_B == 24);

static_assert(FLOAT == 1 && PLOTMENU == 2);
static_assert(PLOTMENU_ZOOM_IN == 3 && PLOTMENU_ZOOM_FULL == 6 && PLOTMENU_ZOOM_FULL_SUBMENU == 7);
static_assert(PLOTMENU_ZOOM_FULL_SET == 9 && PLOTMENU_ZOOM_FULL_RESET == 10 && PLOTMENU_ZOOM_EXACT == 11);
static_assert(PLOTMENU_ATTRIB_XUNITS_TIME == 15 && PLOTMENU_ATTRIB_XUNITS_POINT == 16);
static_assert(PLOTMENU_ATTRIB_XUNITS_MZ == 17 && PLOTMENU_ATTRIB_XUNITS_FREQUENCY == 18);
static_assert(PLOTMENU_ATTRIB_XUNITS_PEAK_LIST == 19 && PLOTMENU_ATTRIB_XUNITS_CHROMAT == 20);
static_assert(PLOTMENU_ATTRIB_YUNITS_ABSOLUTE == 23 && PLOTMENU_ATTRIB_YUNITS_RELATIVE == 24);
static_assert(PLOTMENU_ATTRIB_YAXIS_LOCAL == 27 && PLOTMENU_ATTRIB_YAXIS_GLOBAL == 28);
static_assert(PLOTMENU_SPECTRUM == 29 && PLOTMENU_SPECTRUM_DECONV_SUBMENU == 33);
static_assert(PLOTMENU_SPECTRUM_SEPARATOR == 38 && PLOTMENU_SPECTRUM_STDAVE == 39);
static_assert(PLOTMENU_SPECTRUM_SAVE == 43);

static_assert(FLOAT_MENU == 2 && FLOAT_MENU_IN == 3 && FLOAT_MENU_FULL_SUBMENU == 9 &&
              FLOAT_MENU_FULL_SET == 11);
static_assert(FLOAT_MENU_XUNITS_TIME == 17 && FLOAT_MENU_XUNITS_POINT == 18 && FLOAT_MENU_XUNITS_MZ == 19);
static_assert(FLOAT_MENU_XUNITS_FREQUENCY == 20 && FLOAT_MENU_XUNITS_CHROMAT == 21);
static_assert(FLOAT_MENU_YUNITS_ABSOLUTE == 24 && FLOAT_MENU_YAXIS_GLOBAL == 29);
static_assert(FLOAT_MENU_OPEN_SPECTRUM == 31 && FLOAT_MENU_CROSSPOS == 35 &&
              FLOAT_MENU_SET_CURSOR_DEFAULT == 38);
static_assert(FLOAT_MENU_INSERTARROW_SUBMENU == 45 && FLOAT_MENU_INSERTARROW_RIGHTARRO == 47);
static_assert(FLOAT_MENU_SHOW_TEXTLIST == 51 && FLOAT_MENU_HIDE_TEXTLIST == 52);

// The Kendrick panel and the petroleomics resource. "Labels Off" of PETRO is served by the Kendrick
// panel's callback, which knows the control by the number it has on KENDRICK, so the two buttons of
// the pair carry the same numbers on both panels.
static_assert(KENDRICK == 8);
static_assert(PETRO_KILL_LABEL == KENDRICK_KILL_LABEL && PETRO_LABEL == KENDRICK_LABEL);
static_assert(PETRO == 1 && PPLOTPANEL == 2);

// The experiment-script viewer's panels and the menu items of its "File", "Display Units" and
// "Window" menus.
static_assert(ACQ == 1 && INSTRUMENT == 2 && ACQMENU == 1);
static_assert(ACQMENU_FILE_EXIT == 10 && ACQMENU_EDIT_UNITS_FREQUENCY == 34 && ACQMENU_EDIT_UNITS_MZ == 35);
static_assert(ACQMENU_WINDOW_DETECTION == 42 && ACQMENU_WINDOW_EXCITATION == 43 &&
              ACQMENU_WINDOW_TRIGGERS == 44 && ACQMENU_WINDOW_VOLTAGES == 45);

// Help > "Save panels as BMP": the tool panel and the buttons its callbacks tell apart.
static_assert(PRINT == 1 && PRINT_CAL == 2 && PRINT_CURSOR == 6 && PRINT_MAIN == 8 && PRINT_THRASHSETUP == 9);
static_assert(PRINT_SNERROR == 28 && PRINT_AUTO == 29);
