#include "program/stand_ins.h"

#include "platform/ui/controls.h"
#include "platform/ui/events.h"
#include "platform/ui/model.h"
#include "platform/ui/panels.h"
#include "platform/ui/resource_registry.h"

#include <vector>

namespace {

int standInControl(int, int, int, void*, int, int) {
    return 0;
}

int standInPanel(int panel, int event, void*, int, int) {
    if (event == ui::EVENT_CLOSE)
        ui::hidePanel(panel);
    return 0;
}

void standInMenu(int, int, void*, int) {}

} // namespace

bool bindStandInCallbacks(std::string_view resource) {
    const ui::ResourceDef* def = ui::findResource(resource);
    if (!def)
        return false;
    for (const std::string& name : def->controlCallbacks)
        if (!ui::findControlCallback(name))
            ui::registerControlCallback(name, standInControl);
    for (const std::string& name : def->panelCallbacks)
        if (!ui::findPanelCallback(name))
            ui::registerPanelCallback(name, standInPanel);
    for (const std::string& name : def->menuCallbacks)
        if (!ui::findMenuCallback(name))
            ui::registerMenuCallback(name, standInMenu);
    return true;
}

bool isStandIn(ui::CtrlCallbackFn fn) {
    return fn == standInControl;
}

bool isStandIn(ui::PanelCallbackFn fn) {
    return fn == standInPanel;
}

bool isStandIn(ui::MenuCallbackFn fn) {
    return fn == standInMenu;
}

bool controlCallbackAvailable(std::string_view name) {
    const ui::CtrlCallbackFn fn = ui::findControlCallback(name);
    return fn && !isStandIn(fn);
}

bool menuCallbackAvailable(std::string_view name) {
    const ui::MenuCallbackFn fn = ui::findMenuCallback(name);
    return fn && !isStandIn(fn);
}

void dimStandInControls(int panel) {
    const ui::Panel* p = ui::findPanel(panel);
    if (!p)
        return;
    // Ids and page handles are gathered first, so that no control is dimmed and no page visited
    // while p->controls is being walked. Tab pages are panels themselves, so the recursion reaches
    // nested tabs too.
    std::vector<int> dim;
    std::vector<int> pages;
    for (const auto& [id, control] : p->controls) {
        if (control.callback && isStandIn(control.callback))
            dim.push_back(id);
        for (const ui::TabPage& page : control.pages)
            pages.push_back(page.panel);
    }
    for (int id : dim)
        ui::setCtrlDimmed(panel, id, true);
    for (int page : pages)
        dimStandInControls(page);
}
