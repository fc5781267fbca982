/*
 * Sends the current trace out of the program in two ways: by starting an external plot tool after
 * a confirmation, or by printing the graph control. Printing works on the live control, so it
 * saves the look, switches to black on white, prints, then restores the look from the saved
 * values. The steps between hiding and showing the window have no early return, so a failed print
 * also ends with the window shown again.
 */
#include "windows/graph_output.h"

#include "program/preference_state.h"
#include "program/program_handles.h"
#include "program/spectrum_slots.h"

#include "platform/os/launch.h"
#include "platform/ui/backends.h"
#include "platform/ui/controls.h"
#include "platform/ui/graph.h"
#include "platform/ui/panels.h"
#include "platform/ui/popups.h"
#include "platform/ui/status_codes.h"

#include "panels/plotting.h"
#include "platform/os/atomic_file.h"
#include "program/file_dialogs.h"

#include <string>

// File > Export to Graphyte.
void exportToGraphyte() {
    const int yes = ui::confirmPopup("Print", "ORVEX analysis use graphyte to export spectrum.Just select "
                                              "Edit | Paste in graphyte and the spectrum will be "
                                              "transfered.\n\nDo you want to lanch graphyte now?");
    if (yes != 1)
        return;
    if (os::launchProgram({gToolPath}) != 0)
        ui::messagePopup("Print", "Unable to start graphyte (" + gToolPath +
                                      ").\nCheck the Graphyte setting of the preferences.");
}

// File > Print Graph: prints the current window's graph in black on white and
// puts its colours back afterwards. The colours are kept in locals: the
// preference variables stay as they are.
void printGraph() {
    SpectrumSlot* slot = currentSpectrumSlot();
    if (!slot) {
        ui::messagePopup("Printing Error", "No file is currently opened.");
        return;
    }
    WaitCursorScope wait;
    const int panel = slot->panel;
    const int graph = PLOTPANEL_GRAPH;
    // Hidden so that the temporary print colours do not appear on screen.
    ui::hidePanel(panel);

    int graphBack = ui::VAL_WHITE;
    ui::getCtrlBackColor(panel, graph, graphBack);
    int cursorColors[4] = {ui::VAL_YELLOW, ui::VAL_YELLOW, ui::VAL_YELLOW, ui::VAL_YELLOW};
    // Cursors are numbered from 1 and the array from 0, so cursorColors[0] belongs to cursor 1.
    for (int c = 0; c < 4; ++c)
        ui::getCursorColor(panel, graph, c + 1, cursorColors[c]);
    int plotArea = gPlotBgColor;
    int traceColor = gTraceColor;
    int thickness = gTraceThickness;
    ui::getPlotAreaColor(panel, graph, plotArea);
    ui::getPlotColor(panel, graph, slot->plotHandle, traceColor);
    ui::getPlotThickness(panel, graph, slot->plotHandle, thickness);

    // The grid state is taken from the preference, not read from the graph; the same test after
    // printing decides whether it comes back.
    if (gGridOn) {
        ui::setAxisGrid(panel, graph, ui::AxisId::X, false);
        ui::setAxisGrid(panel, graph, ui::AxisId::Y, false);
    }
    for (int c = 1; c <= 4; ++c)
        ui::setCursorColor(panel, graph, c, ui::VAL_TRANSPARENT);
    ui::setPlotColor(panel, graph, slot->plotHandle, ui::VAL_BLACK);
    ui::setPlotThickness(panel, graph, slot->plotHandle, thickness);
    ui::setCtrlBackColor(panel, graph, ui::VAL_WHITE);
    ui::setPlotAreaColor(panel, graph, ui::VAL_WHITE);

    std::string printFile;
    // Cleared first so that a cause reported below comes from this print and not from an earlier
    // write.
    os::clearWriteFailureCause();
    // The result is held until the look is restored; a cancelled print, or a failure without a
    // file name, then ends without a message here.
    const int printed = ui::printCtrl(panel, graph, "", true, &printFile);

    ui::setPlotColor(panel, graph, slot->plotHandle, traceColor);
    ui::setPlotAreaColor(panel, graph, plotArea);
    ui::setCtrlBackColor(panel, graph, graphBack);
    ui::setPlotThickness(panel, graph, slot->plotHandle, thickness);
    for (int c = 0; c < 4; ++c)
        ui::setCursorColor(panel, graph, c + 1, cursorColors[c]);
    if (gGridOn) {
        ui::setAxisGrid(panel, graph, ui::AxisId::X, true);
        ui::setAxisGrid(panel, graph, ui::AxisId::Y, true);
    }
    ui::displayPanel(panel);
    // A print to a file that failed (a full disk) says so; the old file is left as it was.
    if (printed < 0 && printed != ui::UIE_CANCELLED && !printFile.empty())
        showFileWriteError(printFile, os::lastWriteFailureCause());
}
