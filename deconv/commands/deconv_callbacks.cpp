/*
 * Connects callback names, given as strings, to the functions that answer them, so that a menu
 * item, control or panel bound to a name reaches its handler. One routine makes all the
 * registrations and keeps no state of its own, and the handlers come from the command headers
 * included here.
 */
#include "deconv/commands/commands.h"

#include "deconv/commands/charge_commands.h"
#include "deconv/commands/mass_commands.h"
#include "deconv/commands/mass_domain_window.h"
#include "deconv/commands/match_commands.h"
#include "deconv/commands/sequence_panel.h"
#include "deconv/commands/statistics_commands.h"
#include "deconv/commands/thrash_commands.h"
#include "platform/ui/callbacks.h"

// Each name is spelled exactly like its function, so renaming a handler means changing the string
// with it. The register call has to suit the handler's shape: a menu handler such as
// PlotSpectrumZdetCallback takes menu bar, item, data and panel and returns nothing, while a
// control handler such as CloseOption also receives an event and returns an int.
void registerDeconvCommands() {
    ui::registerMenuCallback("PlotSpectrumZdetCallback", PlotSpectrumZdetCallback);
    ui::registerMenuCallback("PlotSpectrumDeconvCallback", PlotSpectrumDeconvCallback);
    ui::registerMenuCallback("PlotSpectrumDeconOptionCallback", PlotSpectrumDeconOptionCallback);
    ui::registerMenuCallback("SpectrumCallback", SpectrumCallback);
    ui::registerMenuCallback("PlotSpectrumAnalysisCallback", PlotSpectrumAnalysisCallback);
    ui::registerMenuCallback("PlotSpectrumSaveCallback", PlotSpectrumSaveCallback);
    ui::registerMenuCallback("StdDev_callback", StdDev_callback);
    ui::registerControlCallback("CloseOption", CloseOption);
    ui::registerControlCallback("Redisplay", Redisplay);
    ui::registerPanelCallback("PanelCallback", PanelCallback);
    ui::registerMenuCallback("MainMenuCallback", MainMenuCallback);
    ui::registerControlCallback("SpecPropsCallback", SpecPropsCallback);
    ui::registerControlCallback("ClusterResultCallback", ClusterResultCallback);
    ui::registerControlCallback("ThrashCallback", ThrashCallback);
    ui::registerControlCallback("SilentCallback", SilentCallback);
    ui::registerControlCallback("PeakCallback", PeakCallback);
    ui::registerPanelCallback("PeakClose", PeakClose);
    ui::registerControlCallback("MassCallback", MassCallback);
    ui::registerControlCallback("ChooseSeqCallback", ChooseSeqCallback);
    ui::registerControlCallback("Cterm_callback", Cterm_callback);
    ui::registerControlCallback("Nterm_callback", Nterm_callback);
    ui::registerControlCallback("NewmatchCallback", NewmatchCallback);
    ui::registerControlCallback("NewokCallback", NewokCallback);
}
