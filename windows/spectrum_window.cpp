#include "windows/spectrum_window.h"

#include "windows/float_menu.h"
#include "windows/graph_events.h"
#include "windows/pan_zoom.h"
#include "windows/panel_bitmaps.h"
#include "windows/panel_layout.h"
#include "windows/plot_menu.h"
#include "windows/preferences_panel.h"
#include "windows/text_annotations.h"

#include "platform/ui/callbacks.h"

void registerSpectrumWindowCallbacks() {
    // Panel, control and menu callbacks take different arguments, so each kind goes through its
    // own register call.
    ui::registerPanelCallback("Plot_Panel_Callback", Plot_Panel_Callback);
    ui::registerControlCallback("GraphCallback", GraphCallback);
    ui::registerControlCallback("ManualZoomRange", ManualZoomRange);
    ui::registerControlCallback("CurrentZoom_callback", CurrentZoom_callback);
    ui::registerControlCallback("MoveGraph", MoveGraph);
    ui::registerControlCallback("ManualZoomCallback", ManualZoomCallback);
    ui::registerMenuCallback("PlotMenuCallback", PlotMenuCallback);
    ui::registerMenuCallback("FloatMenuCallback", FloatMenuCallback);
    // These four bind their names in their own modules.
    registerPanelLayoutCallbacks();
    registerTextAnnotationCallbacks();
    registerPreferencesPanelCallbacks();
    registerPanelBitmapCallbacks();
}
