/*
 * Binds callback names used by the interface resources to functions, through separate registries
 * for panels, menus and controls. Names with a handler in script_viewer.h go to it. Control names
 * that have no handler there share one function that returns 0, so those controls keep a callback
 * but change nothing.
 */
#include "scriptview/commands/commands.h"
#include "scriptview/commands/script_viewer.h"

#include "platform/ui/callbacks.h"

namespace {

// Controls and menu items of the viewer that would edit, run or save: they do nothing.
int doNothing(int, int, int, void*, int, int) {
    return 0;
}

} // namespace

// The strings are what the binding goes by, so renaming a C++ handler leaves it intact, while
// changing a string breaks it.
void registerScriptviewCommands() {
    ui::registerPanelCallback("ACQCallback", ACQCallback);
    ui::registerPanelCallback("ViewPanelCallback", ViewPanelCallback);
    ui::registerMenuCallback("AcquireCallback", AcquireCallback);
    ui::registerMenuCallback("Display_Units", Display_Units);
    ui::registerControlCallback("LoopRingCallback", LoopRingCallback);
    ui::registerControlCallback("TableRingCallback", TableRingCallback);
    ui::registerControlCallback("EventListCallback", EventListCallback);
    ui::registerControlCallback("DetectButtonCallback", DetectButtonCallback);
    ui::registerControlCallback("ExciteButtonCallback", ExciteButtonCallback);
    ui::registerControlCallback("TriggerButtonCallback", TriggerButtonCallback);
    ui::registerControlCallback("VoltageButtonCallback", VoltageButtonCallback);
    ui::registerControlCallback("DataButtonCallback", DataButtonCallback);
    // LoopCallback and TableCallback are inert here; moving through the script is the work of
    // LoopRingCallback and TableRingCallback above. doNothing has the control signature, so a menu
    // or panel name cannot join this list.
    for (const char* name :
         {"TriggerCallback",       "CountCallback",       "LengthCallback",    "DisableCallback",
          "VoltageChangeCallback", "TrapVoltageCallback", "VoltCheckCallback", "ActionCheckCallback",
          "RunCallback",           "StopCallback",        "StoreCallback",     "OpenButtonCallback",
          "SaveButtonCallback",    "TICButtonCallback",   "EventCallback",     "TableCallback",
          "LoopCallback",          "LabelCallback",       "DetectNICallback",  "DetectTEKCallback",
          "DetectHPCallback",      "ExciteCallback",      "SIC_Callback",      "EventLabelCallback",
          "ScriptCallback",        "HelpCallback"})
        ui::registerControlCallback(name, doNothing);
    // These three serve the comment panel and its main-menu item, which come from roroziri.uir
    // rather than ftmsacq.uir.
    ui::registerMenuCallback("CommentMenuCallback", CommentMenuCallback);
    ui::registerControlCallback("CommentCallback", CommentCallback);
    ui::registerPanelCallback("ComPanelCallback", ComPanelCallback);
}
